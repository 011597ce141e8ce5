/*
 * Tests flag lookup by two-letter country code against a small temporary content folder, then
 * checks the shipped flags. The fixture writes 2x2 images in different colours, so the red channel
 * of a returned sprite tells which file it came from. The content root is shared engine state, so
 * TearDown must point it back before the folder is deleted.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Common2Test.h"
#include "engine/core/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/Common/UI/Country-Flags/CountryFlags.h"

using XQ::Common::CountryFlags;

class CountryFlagsTest : public Common2Test {
protected:
    void SetUp() override {
        Common2Test::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root = std::filesystem::temp_directory_path() / ("flags-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Flags-Shiny-64");
        std::filesystem::create_directories(root / "secret");
        Write("Flags-Shiny-64/EG.png", engine::Color(1, 0, 0, 1));
        Write("Flags-Shiny-64/_unknown.png", engine::Color(0.5f, 0.5f, 0.5f, 1));
        // A real image outside the flags folder: a code that escaped into a path could load it,
        // and its sprite would differ from the fallback.
        Write("secret/XX.png", engine::Color(0, 1, 0, 1));
        engine::Resources::SetContentRoot(root);
    }
    void TearDown() override {
        engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
        std::filesystem::remove_all(root);
        Common2Test::TearDown();
    }
    void Write(const std::string& rel, engine::Color c) {
        engine::Texture2D tex(2, 2);
        tex.Fill(c);
        auto png = tex.EncodeToPNG();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything loads it.
        std::ofstream(root / rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    std::filesystem::path root;
};

TEST_F(CountryFlagsTest, CodesFallbacksAndCache) {
    auto eg = CountryFlags::GetFlag("eg");
    ASSERT_TRUE(eg);
    EXPECT_EQ(eg->texture->GetPixel32(0, 0).r, 255);
    EXPECT_EQ(CountryFlags::GetFlag("EG"), eg);  // cached under the upper-case code
    auto unknown = CountryFlags::GetFlag("");
    ASSERT_TRUE(unknown);
    // 0.5 * 255 is 127.5, stored as 128.
    EXPECT_EQ(unknown->texture->GetPixel32(0, 0).r, 128);
    EXPECT_EQ(CountryFlags::GetFlag("ZZ"), unknown);  // no sprite for it
    EXPECT_EQ(CountryFlags::cachedCount(), 2u);       // EG and _unknown only
    // Only two ASCII letters reach a resource path.
    for (const char* hostile : {"../secret/XX", "E", "EGY", "E/", "..", "\xC3\x89G", "_unknown"})
        EXPECT_EQ(CountryFlags::GetFlag(hostile), unknown) << hostile;
}

TEST_F(CountryFlagsTest, MissingFallbackGivesNoSprite) {
    // Removed before this test's first lookup, so the fallback cannot come from an earlier load
    // here.
    std::filesystem::remove(root / "Flags-Shiny-64/_unknown.png");
    EXPECT_EQ(CountryFlags::GetFlag("QQ"), nullptr);
    EXPECT_EQ(CountryFlags::GetFlag("EG")->texture->GetPixel32(0, 0).r, 255);
}

// Has no fixture, so it reads the content root in force and must reset the world itself.
TEST(ShippedFlags, FallbackAndGameCountriesExist) {
    engine::PlayerLoop::ResetAll();
    for (const char* code : {"_unknown", "EG", "SA", "AE", "JO", "TR", "IQ", "KW", "MA"}) {
        auto sprite = engine::Resources::Load<engine::Sprite>(std::string("Flags-Shiny-64/") + code);
        ASSERT_TRUE(sprite) << code;
        EXPECT_EQ(sprite->texture->width(), 64) << code;
    }
    engine::PlayerLoop::ResetAll();
}
