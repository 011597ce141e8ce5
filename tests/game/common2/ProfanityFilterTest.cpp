#include <string>

#include "Common2Test.h"
#include "engine/core/Log.h"
#include "game/Common/Util/ProfanityFilter.h"

using XQ::ProfanityFilter;

// Made-up placeholder words, none of them in the shipped lists.
class ProfanityFilterTest : public Common2Test {
protected:
    void SetUp() override {
        Common2Test::SetUp();
        ProfanityFilter::WordLists lists;
        lists.ar = {ProfanityFilter::Spell("ثقطب")};
        lists.arabeezy = {ProfanityFilter::Spell("3ab7oq")};
        lists.en = {ProfanityFilter::Spell("blo+rf"), ProfanityFilter::Spell("zindak", false)};
        // The look-around form PCRE2 refuses, rewritten on load.
        lists.other = {"(?<=(^|\\s))[qQ][uU][xX](?=($|\\s))"};
        ProfanityFilter::SetListsForTesting(lists);
    }
};

TEST_F(ProfanityFilterTest, CleanDirtyAndDisguisedTexts) {
    struct Case {
        const char* text;
        bool dirty;
        const char* masked;
    };
    const Case cases[] = {
        {"good game everyone", false, "good game everyone"},
        {"you blorf", true, "you ****"},
        {"BLOOOORF now", true, "**** now"},
        {"b.l-o r_f", true, "****"},  // separators between the letters
        {"b1orf?", true, "****"},     // a look-alike digit, trailing punctuation
        {"xblorf", false, "xblorf"},  // glued to other letters: not the word
        {"blorfy", false, "blorfy"},
        {"a zindak, b", true, "a ****, b"},  // word-boundary form
        {"yazindak", false, "yazindak"},
        {"ya 3ab7oq", true, "ya ****"},
        {"قال ثقطب هنا", true, "قال **** هنا"},
        {"blorf and qux", true, "**** and ****"},
        {"quxx", false, "quxx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProfanityFilter::ContainsProfanity(c.text), c.dirty) << c.text;
        EXPECT_EQ(ProfanityFilter::ReplaceProfanity(c.text), c.masked) << c.text;
    }
}

TEST_F(ProfanityFilterTest, DiacriticsAreStripped) {
    // Clean text loses its diacritics; a listed word written with them is still found.
    EXPECT_EQ(ProfanityFilter::ReplaceProfanity("مَرْحَبًا"), "مرحبا");
    EXPECT_TRUE(ProfanityFilter::ContainsProfanity("ثَقْطَب"));
    EXPECT_FALSE(ProfanityFilter::ContainsProfanity(""));
    EXPECT_EQ(ProfanityFilter::ReplaceProfanity(""), "");
}

TEST_F(ProfanityFilterTest, HostileLongTextEndsAtTheMatchLimit) {
    // '$' is both a look-alike letter and a separator: a run of them makes the repeated
    // groups try every split, which the match limit cuts short.
    ProfanityFilter::WordLists lists;
    lists.en = {ProfanityFilter::Spell("s+a+s+x")};
    ProfanityFilter::SetListsForTesting(lists);
    std::string hostile;
    while (hostile.size() < 9'998) hostile += "$@ $";
    hostile.resize(9'998);
    hostile += "xq";
    ASSERT_EQ(hostile.size(), 10'000u);
    engine::LogCapture log;
    EXPECT_TRUE(ProfanityFilter::ContainsProfanity(hostile));
    EXPECT_EQ(ProfanityFilter::ReplaceProfanity(hostile), "****");
    EXPECT_EQ(log.CountContaining("match limit reached"), 2);
}

TEST_F(ProfanityFilterTest, InvalidUtf8IsHandled) {
    EXPECT_FALSE(ProfanityFilter::ContainsProfanity(std::string("ok \xC3\x28 fine")));
    EXPECT_TRUE(ProfanityFilter::ContainsProfanity(std::string("\xFF blorf")));
}

TEST(ProfanityShippedLists, SizesAndEveryPatternCompiles) {
    engine::PlayerLoop::ResetAll();
    const auto& l = ProfanityFilter::ShippedLists();
    EXPECT_EQ(l.ar.size(), 56u);
    EXPECT_EQ(l.arExact.size(), 2u);
    EXPECT_EQ(l.arabeezy.size(), 42u);
    EXPECT_EQ(l.arabeezyExact.size(), 3u);
    EXPECT_EQ(l.en.size(), 79u);
    EXPECT_EQ(l.other.size(), 2u);
    engine::LogCapture log;
    EXPECT_FALSE(ProfanityFilter::ContainsProfanity("hello, have a nice drive"));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);  // nothing left out
    EXPECT_EQ(ProfanityFilter::ReplaceProfanity("مرحبا يا صديقي"), "مرحبا يا صديقي");
}
