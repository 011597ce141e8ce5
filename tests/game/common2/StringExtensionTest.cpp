/*
 * Checks the text helpers: shaping Arabic into visual order, turning presentation forms back into
 * letters, reducing text to Latin digits, and wording a time span in two languages. Most of it is
 * driven by tables of inputs and expected results. The clock is fixed in SetUp, so each span is
 * exact and the boundary cases cannot drift while the tests run.
 */
#include <chrono>

#include "Common2Test.h"
#include "engine/text/Utf8.h"
#include "game/Common/DataTypes/UDateTime.h"
#include "game/Common/Extensions/StringExtension.h"

using XQ::Common::StringExtension;

namespace {
constexpr int64_t kNow = 1'700'000'000'000;  // a fixed "now", ms since the epoch
// Compares code points instead of bytes, so a wrong letter form shows up as one differing value.
std::u32string U32(std::string_view s) {
    return engine::Utf8::Decode(s);
}
}  // namespace

class StringExtensionTest : public Common2Test {
protected:
    void SetUp() override {
        Common2Test::SetUp();
        XQ::Common::UDateTime::SetClockForTesting([] { return kNow; });
    }
    // Counts back from the fixed clock; a negative span gives a time in the future.
    static std::chrono::system_clock::time_point Ago(std::chrono::milliseconds span) {
        return XQ::Common::UDateTime(kNow).ToDateTime() - span;
    }
};

TEST_F(StringExtensionTest, FixRtlLettersTable) {
    struct Case {
        std::string in;
        std::u32string out;
    };
    // In the third case four letters become three code points, because lam and alef join into one,
    // and the order is reversed so that meem comes first.
    const Case cases[] = {
        {"", U""},
        {"Are you sure?", U"Are you sure?"},  // no right-to-left text: untouched
        // seen initial, lam-alef final ligature, meem isolated -> its base letter; visual order
        {"سلام", U"\u0645\uFEFC\uFEB3"},
        {"ب", U"\u0628"},  // an isolated form comes back as the letter
        {"بَ", U"\u0628"},  // diacritic dropped
    };
    for (const auto& c : cases) EXPECT_EQ(U32(StringExtension::FixRtlLetters(c.in)), c.out) << c.in;
    // Latin digits stay Latin and keep their order inside Arabic text.
    std::string mixed = StringExtension::FixRtlLetters("قبل 12 دقائق");
    // Reversing the text for display must not turn 12 into 21.
    EXPECT_NE(mixed.find("12"), std::string::npos);
    EXPECT_EQ(mixed.find("\u0661"), std::string::npos);
}

TEST_F(StringExtensionTest, FixLettersAndDigits) {
    EXPECT_EQ(StringExtension::FixLetters("hello سلام"), "hello سلام");
    // The isolated alef and hamza forms go back to their base letters, while the Latin x passes
    // through.
    EXPECT_EQ(U32(StringExtension::FixLetters("\uFE8D\uFE80x")), U"\u0627\u0621x");
    EXPECT_EQ(StringExtension::FixLetters(""), "");
    EXPECT_EQ(StringExtension::Letters().size(), 35u);
    // Anything that is not a digit is dropped, not kept: the letter a goes here, the space and the
    // hyphen in the next case.
    EXPECT_EQ(StringExtension::ReplaceAllArabicDigits("\u0661\u0662a3"), "123");
    EXPECT_EQ(StringExtension::ReplaceAllArabicDigits("\u0669 0-\u0660"), "900");
    EXPECT_EQ(StringExtension::ReplaceAllArabicDigits(""), "");
}

TEST_F(StringExtensionTest, TimeAgoInBothLanguages) {
    using namespace std::chrono;
    struct Case {
        milliseconds span;
        const char* english;
        const char* arabic;  // before shaping
    };
    // Spans sit on and around the limits: 60 seconds is still "a few seconds", 61 is a minute.
    // Units are cut, not rounded, so 90 minutes is one hour and 100 days are 3 months. The double
    // spaces in some Arabic texts are part of the expected result.
    const Case cases[] = {
        {seconds(30), "a few seconds ago", "قبل ثواني"},
        {seconds(-600), "a few seconds ago", "قبل ثواني"},  // in the future
        {seconds(60), "a few seconds ago", "قبل ثواني"},
        {seconds(61), "one minute ago", "قبل دقيقة"},
        {minutes(2), "2 minutes ago", "قبل دقيقتين"},
        {minutes(7), "7 minutes ago", "قبل 7 دقائق"},
        {minutes(60), "an hour ago", "قبل ساعة"},  // not "0 minutes"
        {minutes(90), "an hour ago", "قبل ساعة"},
        {hours(2), "2 hours ago", "قبل ساعتين"},
        {hours(5), "5 hours ago", "قبل  5 ساعات"},
        {hours(24), "yesterday", "يوم أمس"},  // not "0 hours"
        {hours(36), "yesterday", "يوم أمس"},
        {hours(48), "2 days ago", "قبل يومين"},
        {hours(24 * 10), "10 days ago", "قبل  10 أيام"},
        {hours(24 * 45), "a month ago", "قبل شهر"},
        {hours(24 * 70), "2 months ago", "قبل شهرين"},
        {hours(24 * 100), "3 months ago", "قبل 3 أشهر"},
        {hours(24 * 400), "a year ago", "قبل سنة"},
        {hours(24 * 800), "2 years ago", "قبل سنتين"},
        {hours(24 * 1200), "3 years ago", "قبل 3 سنوات"},
    };
    // The table holds plain Arabic, so the expected text is shaped here before it is compared.
    for (const auto& c : cases) {
        EXPECT_EQ(StringExtension::TimeAgo(Ago(c.span), false), c.english) << c.span.count();
        EXPECT_EQ(StringExtension::TimeAgo(Ago(c.span), true), StringExtension::FixRtlLetters(c.arabic))
            << c.span.count();
    }
    // The Arabic result is shaped (presentation forms, no plain Arabic letters left).
    EXPECT_NE(StringExtension::TimeAgo(Ago(hours(24 * 45)), true), "قبل شهر");
}
