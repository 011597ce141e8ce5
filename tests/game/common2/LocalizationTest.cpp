/*
 * Checks that the language number kept in PlayerPrefs picks which text of an Arabic and English
 * pair is read, and that key look-ups go through a JSON table which answers the key itself when it
 * has no entry. The tests count on starting with no language stored, which reads as Arabic. They
 * change state shared by the whole process, so the one that swaps the content root puts it back
 * before it ends.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Common2Test.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "game/Common/Extensions/StringExtension.h"
#include "game/Common/Util/Localization/LanguageSelector.h"
#include "game/Common/Util/Localization/LocalizedString.h"
#include "game/Common/Util/Localization/Translation.h"

using XQ::LanguageSelector;
using XQ::LocalizedString;
using XQ::Translation;
using XQ::Common::StringExtension;

class LocalizationTest : public Common2Test {};

TEST_F(LocalizationTest, PairsFollowTheStoredLanguage) {
    // Arabic comes first and English second; the same order holds in GetAllFixed and in the
    // table's "Text" arrays.
    LocalizedString pair("مرحبا", "Hello");
    // Nothing stored: Arabic.
    EXPECT_EQ(LanguageSelector::SelectedLanguage(), LanguageSelector::Languages::Arabic);
    EXPECT_EQ(pair.GetValue(), "مرحبا");
    EXPECT_EQ(pair.GetValueFixed(), StringExtension::FixRtlLetters("مرحبا"));
    // Guards the line above: if shaping did nothing, both sides there would be equal and it would
    // still pass.
    EXPECT_NE(pair.GetValueFixed(), "مرحبا");
    EXPECT_EQ(pair.GetAllFixed(),
              (std::vector<std::string>{StringExtension::FixRtlLetters("مرحبا"), "Hello"}));

    int raised = 0;
    // The callback holds raised by reference, so the counter is declared first and outlives the
    // subscription.
    engine::Subscription s(LanguageSelector::OnLanguageChange, [&] { ++raised; });
    LanguageSelector::set_SelectedLanguage(LanguageSelector::Languages::English);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Language"), 1);
    EXPECT_EQ(std::string(pair), "Hello");
    EXPECT_EQ(pair.GetValueFixed(), "Hello");
    LanguageSelector::set_SelectedLanguage(LanguageSelector::Languages::English);  // same value: raised again
    EXPECT_EQ(raised, 2);
    LanguageSelector::set_SelectedLanguage(7);  // anything but 0 reads as English
    EXPECT_EQ(pair.GetValue(), "Hello");

    // A one-entry pair read in English gives the empty text, not a crash.
    EXPECT_EQ(LocalizedString(std::vector<std::string>{"فقط"}).GetValue(), "");
}

TEST_F(LocalizationTest, ShippedTableHasEveryKeyTheLibraryAsksFor) {
    engine::LogCapture log;
    for (const char* key : {"ok", "cancel", "error-title", "error-msg", "error-msg-with-code", "error",
                            "quit", "quit-msg", "congratulations", "you_got", "you_got_video", "nitro_double",
                            "test_drive_message", "vip_badge_reward_msg", "are-you-sure"}) {
        // A missing key comes back unchanged, so a result equal to the key means the table has no
        // entry for it.
        EXPECT_NE(Translation::Get(key), key) << key;
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    // The placeholder must survive the look-up. No language is stored yet, so this is the Arabic
    // text.
    EXPECT_NE(Translation::Get("you_got").find("{0}"), std::string::npos);
    // The Arabic "ok" ends with alef and the diacritic U+064B.
    EXPECT_EQ(Translation::Get("ok"), "حسن\u0627\u064B");
    LanguageSelector::set_SelectedLanguage(1);
    EXPECT_EQ(Translation::GetFixed("are-you-sure"), "Are you sure?");  // English keeps its punctuation
    EXPECT_EQ(Translation::Get("cancel"), "CANCEL");
}

TEST_F(LocalizationTest, LookupRulesAndMissingKeys) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    auto root = std::filesystem::temp_directory_path() / ("translation-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // content root points at it.
    std::ofstream(root / "Translation.json") << R"({"LocalizedWords":[
        {"Key":"dup","Value":{"Text":["أول","first"]}},
        {"Key":"dup","Value":{"Text":["ثاني","second"]}}]})";
    engine::Resources::SetContentRoot(root);
    engine::LogCapture log;
    // With duplicate keys the first entry wins.
    EXPECT_EQ(Translation::Get("dup"), "أول");
    EXPECT_EQ(Translation::GetFixed("dup"), StringExtension::FixRtlLetters("أول"));
    // Keys are case-sensitive.
    EXPECT_EQ(Translation::Get("Dup"), "Dup");
    EXPECT_EQ(log.CountContaining("[Translation]: No such key! , Dup"), 1);

    // Without the asset every look-up answers its key.
    std::filesystem::remove(root / "Translation.json");
    Translation::ResetForTesting();
    engine::Resources::Reset();
    EXPECT_EQ(Translation::GetFixed("ok"), "ok");
    // Restored before the directory goes, so later tests do not look for content in a deleted
    // place.
    engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
    std::filesystem::remove_all(root);

    Translation fresh;
    // A default-made table already holds four entries. This is an ASSERT because the lines below
    // index into them.
    ASSERT_EQ(fresh.LocalizedWords.size(), 4u);
    EXPECT_EQ(fresh.LocalizedWords[1].Key, "are-you-sure");
    fresh.OnValidate();
    EXPECT_EQ(fresh.LocalizedWords[0].Value.fixedArabic(),
              StringExtension::FixRtlLetters("الخروج من اللعبة"));
}
