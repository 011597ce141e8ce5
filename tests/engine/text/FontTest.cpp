/*
 * Loads fonts through engine::Font and checks their coverage, measurements and fallback. Fonts are
 * cached between calls, so the fixture clears the cache around each test. The checks use ranges
 * instead of exact widths because the system font found differs between machines.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/text/Font.h"
#include "engine/text/FontLocator.h"

using engine::Font;

class FontTest : public ::testing::Test {
protected:
    void SetUp() override { Font::ClearCache(); }
    void TearDown() override { Font::ClearCache(); }
};

TEST_F(FontTest, DefaultFontCoversLatinAndArabic) {
    auto f = Font::Default();
    ASSERT_TRUE(f);
    ASSERT_FALSE(f->isPlaceholder()) << "no system font found";
    EXPECT_TRUE(f->HasCharacter(U'A'));
    // Shaped Arabic text is made of presentation forms such as this one, so covering the base
    // letters alone would not be enough to draw it.
    EXPECT_TRUE(f->HasCharacter(0xFEB3));  // seen initial form
    EXPECT_TRUE(f->HasCharacter(0x0661));
    const auto& g = f->GetGlyph(U'W', 32);
    EXPECT_GT(g.advance, 10.0f);
    EXPECT_GT(g.width, 0);
    EXPECT_GE(g.page, 0);
    // Glyphs land in the atlas with some coverage.
    const auto& page = f->atlas().page(g.page);
    // u0 and v0 are fractions of the page, so multiplying by the page size gives the glyph's first
    // pixel. Pixels above half coverage are counted, which shows that the glyph was really drawn
    // into the atlas.
    int lit = 0;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            lit += page.pixels[(static_cast<int>(g.v0 * page.height) + y) * page.width +
                               static_cast<int>(g.u0 * page.width) + x] > 128;
    EXPECT_GT(lit, 10);
}

TEST_F(FontTest, MeasuringScalesWithSizeAndStyle) {
    auto f = Font::Default();
    const float w16 = f->MeasureWidth("Hello world", 16);
    const float w32 = f->MeasureWidth("Hello world", 32);
    EXPECT_GT(w16, 40.0f);
    // Glyph widths need not scale exactly with size, so any ratio from 1.85 to 2.15 passes.
    EXPECT_NEAR(w32 / w16, 2.0f, 0.15f);
    EXPECT_GT(f->MeasureWidth("WWW", 20), f->MeasureWidth("iii", 20));
    EXPECT_GE(f->MeasureWidth("Hello", 20, engine::FontStyle::Bold), f->MeasureWidth("Hello", 20));
    EXPECT_EQ(f->MeasureWidth("", 20), 0.0f);
    auto m = f->lineMetrics(20);
    EXPECT_GT(m.ascent, 10.0f);
    EXPECT_GT(m.lineHeight, m.ascent);
}

TEST_F(FontTest, FindsSystemFontsByFileNameAndFallsBackOnMissingOnes) {
    auto arabic = Font::TryLoad("NotoSansArabic-Regular");
    if (arabic) {
        EXPECT_TRUE(arabic->HasCharacter(0x0628));
        EXPECT_TRUE(arabic->HasCharacter(U'A'));  // through the fallback faces
    }
    EXPECT_FALSE(Font::TryLoad("NoSuchFont-Regular"));
    engine::LogCapture logs;
    auto a = Font::Load("NoSuchFont-Regular");
    auto b = Font::Load("NoSuchFont-Regular");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, Font::Default());
    // Two loads of the same missing name give one error, so the second is answered without
    // reporting again.
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
    // Sizes out of range are clamped, not refused.
    EXPECT_GT(a->Advance(U'A', 0), 0.0f);
    EXPECT_GT(a->Advance(U'A', 100000), 0.0f);
}
