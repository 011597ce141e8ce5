/*
 * Runs texts through BadWordFilter, which finds listed words, web addresses, long runs of capitals
 * and long runs of punctuation, and checks that findings are marked, replaced or reported as
 * expected. The word lists are shared static state, so the fixture installs small lists of its own
 * before each test and resets the engine around it. The last test checks WordLists::Parse alone,
 * including the reason it gives for refusing a file.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/text/BadWordFilter.h"

using namespace engine;

namespace {
struct BadWordTest : ::testing::Test {
    void SetUp() override {
        PlayerLoop::ResetAll();
        BadWordFilter::SetListsForTesting(
            {{"en", false, {"darn", "he+ck"}}, {"ar", true, {"كلمة"}}, {"two", true, {"bad word"}}});
    }
    void TearDown() override { PlayerLoop::ResetAll(); }
};
// Switches off the other three checks, so capitals, addresses and punctuation in a sample cannot
// add findings to those from the word lists.
const BadWordChecks kWordsOnly{true, false, false, false};
}  // namespace

TEST_F(BadWordTest, MarksEachFindingWithTheGivenTags) {
    struct Case {
        const char* text;
        const char* marked;
    };
    const Case cases[] = {
        {"what the darn thing", "what the [darn] thing"},
        {"DARN it, Darn", "[DARN] it, [Darn]"},
        {"heeeck and hck", "[heeeck] and hck"},        // '+' repeats, and the letter must be there
        {"d.a.r.n", "[d.a.r.n]"},                      // marks slipped between letters
        {"darning and undarn", "darning and undarn"},  // whole words only
        {"a كلمة b", "a [كلمة] b"},
        {"كَلِمـة!", "[كَلِمـة]!"},  // diacritics and a stretched letter
        {"a bad   word", "a [bad   word]"},
        {"badword", "badword"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BadWordFilter::Mark(c.text, "[", "]", kWordsOnly), c.marked);
        // Contains must be true exactly when marking changes the text, so one table covers both
        // calls. The empty text stays empty and so counts as no finding.
        EXPECT_EQ(BadWordFilter::Contains(c.text, kWordsOnly), std::string(c.text) != c.marked);
    }
    EXPECT_EQ(BadWordFilter::Mark("oh darn", "<b><color=red>", "</color></b>"),
              "oh <b><color=red>darn</color></b>");
}

TEST_F(BadWordTest, DomainsCapitalsAndPunctuationAreCheckedOnTheirLimits) {
    struct Case {
        const char* text;
        const char* marked;
    };
    // Here Mark runs with its default checks, so the rows sit on both sides of the default limits:
    // five capitals or three marks pass, six capitals or four marks are found.
    const Case cases[] = {
        {"join www.example.org now", "join [www.example.org] now"},
        {"see https://x.io/a?b=1 ok", "see [https://x.io/a?b=1] ok"},
        {"shop.example.com/deal", "[shop.example.com/deal]"},
        {"me@mail.com", "me@mail.com"},  // an e-mail is no web address
        {"version 1.5 ok. fine.", "version 1.5 ok. fine."},
        {"HELLO", "HELLO"},      // five capitals: at the limit
        {"HELLOO", "[HELLOO]"},  // six: over it
        {"ПРИВЕТ", "[ПРИВЕТ]"},
        {"wait...", "wait..."},  // three marks: at the limit
        {"what?!?!", "what[?!?!]"},
        {"darn.com", "[darn.com]"},  // a listed word inside an address: one finding
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BadWordFilter::Mark(c.text, "[", "]"), c.marked);
    }
    // With the limit lowered to 3, the four capitals of NASA are one too many. Clearing the
    // capitals switch then turns the check off whatever the limit says.
    BadWordChecks stricter;
    stricter.maxCapitalsInARow = 3;
    EXPECT_EQ(BadWordFilter::Mark("NASA", "[", "]", stricter), "[NASA]");
    stricter.capitals = false;
    EXPECT_EQ(BadWordFilter::Mark("NASA", "[", "]", stricter), "NASA");
}

TEST_F(BadWordTest, ReplacesEachFindingByItsKind) {
    struct Case {
        const char* text;
        const char* replaced;
    };
    const Case cases[] = {
        {"oh darn", "oh ****"},
        {"a كلمة", "a ****"},  // one mark per character, not per byte
        {"visit www.ex.com", "visit **********"},
        {"STOPPP that", "stoppp that"},
        {"ÀÉÎÕÜÇ", "àéîõüç"},
        {"no!!!!!", "no!"},
        {"clean text", "clean text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BadWordFilter::Replace(c.text), c.replaced);
    }
    EXPECT_EQ(BadWordFilter::Replace("oh darn", U'#'), "oh ####");
}

TEST_F(BadWordTest, ASharedListFromTheContentIsUsed) {
    // Drops the three lists installed by SetUp. They hold none of the words below, so the findings
    // can only come from the shared content.
    BadWordFilter::ResetLists();
    LogCapture logs;
    EXPECT_TRUE(BadWordFilter::Contains("you bitch", kWordsOnly));
    EXPECT_TRUE(BadWordFilter::Contains("ya kalb", kWordsOnly));
    EXPECT_FALSE(BadWordFilter::Contains("a nice drive", kWordsOnly));
    EXPECT_EQ(logs.Count(LogLevel::Error), 0);  // every shared word becomes a valid pattern
}

TEST_F(BadWordTest, MalformedTextAndCraftedInputStaySafe) {
    // 0xC3 opens a two-byte sequence, but 0x28 is a plain bracket and no continuation byte.
    // Marking has to leave both bytes as they were and still find the word before them.
    std::string invalid = "darn \xC3\x28 ok";  // a broken UTF-8 sequence
    EXPECT_EQ(BadWordFilter::Mark(invalid, "[", "]", kWordsOnly), "[darn] \xC3\x28 ok");
    std::string flood(20000, 'a');
    flood += "!";
    EXPECT_TRUE(BadWordFilter::Find(flood).empty());  // a long run of one letter is no finding
    // A word with stray marks or pattern syntax never breaks the list.
    BadWordFilter::SetListsForTesting({{"x", true, {"+(a", "b)*", "?"}}});
    LogCapture logs;
    // The bracket and the star are matched as ordinary characters here. Taken as pattern syntax,
    // this entry would not compile, and an error would be logged.
    EXPECT_TRUE(BadWordFilter::Contains("b)*", kWordsOnly));
    EXPECT_EQ(logs.Count(LogLevel::Error), 0);
}

TEST(WordListsTest, RefusesMalformedFilesWithAReason) {
    struct Case {
        const char* text;
        const char* why;
    };
    // An empty second field means the file must parse. The first two rows show that "exact" may be
    // left out and that a list may have no words.
    const Case cases[] = {
        {R"({"lists": [{"name": "en", "words": ["a"]}]})", ""},
        {R"({"lists": [{"name": "en", "exact": false, "words": []}]})", ""},
        {R"({"lists": {}})", "no \"lists\" array"},
        {R"({"lists": [{"words": ["a"]}]})", "has no name"},
        {R"({"lists": [{"name": "en"}]})", "no \"words\" array"},
        {R"({"lists": [{"name": "en", "words": [""]}]})", "not a non-empty text"},
        {R"({"lists": [{"name": "en", "exact": 1, "words": ["a"]}]})", "not true or false"},
        {"not json", "not a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        auto lists = WordLists::Parse(c.text, &why);
        if (!*c.why) {
            EXPECT_TRUE(lists) << why;
        } else {
            EXPECT_FALSE(lists);
            // Looks only for a fragment of the reason, so the message may carry more detail around
            // it.
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}
