// Expected code points come from the Unicode Arabic presentation-form tables (letter names
// such as "ARABIC LETTER SEEN INITIAL FORM"), worked out by hand for each word: which
// neighbours join, then the visual order of the runs.
#include <gtest/gtest.h>

#include "engine/text/Font.h"
#include "engine/text/RtlText.h"
#include "engine/text/Utf8.h"

using engine::DigitForm;
using engine::RtlText;
using engine::Utf8;

namespace {

std::string U8(std::u32string_view s) {
    return Utf8::Encode(s);
}

std::u32string U32(std::string_view s) {
    return Utf8::Decode(s);
}

}  // namespace

TEST(RtlText, ShapesArabicWordsIntoJoinedFormsInVisualOrder) {
    struct Case {
        const char* what;
        std::u32string in;
        std::u32string out;
    };
    const Case cases[] = {
        // meem hah meem dal: initial, medial, medial, final; then reversed.
        {"muhammad", U"\u0645\u062D\u0645\u062F", U"\uFEAA\uFEE4\uFEA4\uFEE3"},
        // seen lam alef meem: seen initial, lam+alef final ligature, meem isolated (alef does
        // not join to the left).
        {"salam", U"\u0633\u0644\u0627\u0645", U"\uFEE1\uFEFC\uFEB3"},
        // lam alef alone: the isolated ligature.
        {"la", U"\u0644\u0627", U"\uFEFB"},
        // a single letter: isolated form.
        {"alef", U"\u0627", U"\uFE8D"},
        // ain lam yeh: initial, medial, final.
        {"ali", U"\u0639\u0644\u064A", U"\uFEF2\uFEE0\uFECB"},
    };
    for (const Case& c : cases) EXPECT_EQ(U32(RtlText::Fix(U8(c.in))), c.out) << c.what;
}

TEST(RtlText, MixedArabicAndEnglishKeepsLatinRunsLeftToRight) {
    // "Hello marhaba" in a right-to-left paragraph: the Arabic word (meem initial, reh final,
    // hah initial, beh medial, alef final) comes first on the left, reversed, then the space,
    // then "Hello" unchanged.
    const std::u32string in = U"Hello \u0645\u0631\u062D\u0628\u0627";
    const std::u32string want = U"\uFE8E\uFE92\uFEA3\uFEAE\uFEE3 Hello";
    EXPECT_EQ(U32(RtlText::Fix(U8(in))), want);
    // Left-to-right paragraph: Latin stays first.
    EXPECT_EQ(U32(RtlText::Convert(U8(in), DigitForm::Latin, false)),
              U"Hello \uFE8E\uFE92\uFEA3\uFEAE\uFEE3");
    // Brackets are mirrored inside the right-to-left run.
    EXPECT_EQ(U32(RtlText::Fix(U8(U"(\u0639\u0644\u064A)"))), U"(\uFEF2\uFEE0\uFECB)");
}

TEST(RtlText, DigitFormsLatinArabicIndicAndByContext) {
    // reh qaf meem, space, 123: reh isolated, qaf initial, meem final; the number stays left
    // to right and sits at the left end.
    const std::u32string in = U"\u0631\u0642\u0645 123";
    const std::u32string word = U"\uFEE2\uFED7\uFEAD";
    EXPECT_EQ(U32(RtlText::Fix(U8(in))), U"123 " + word);
    EXPECT_EQ(U32(RtlText::Fix(U8(in), false, true)), U"\u0661\u0662\u0663 " + word);
    EXPECT_EQ(U32(RtlText::Convert(U8(in), DigitForm::Context)), U"\u0661\u0662\u0663 " + word);
    // After Latin letters the context keeps Latin digits.
    EXPECT_EQ(U32(RtlText::Convert("Room 12", DigitForm::Context)), U"Room 12");
    // Arabic-Indic input shown with Latin digits.
    EXPECT_EQ(RtlText::Convert(U8(U"\u0662\u0660\u0662\u0664"), DigitForm::Latin), "2024");
    EXPECT_EQ(U32(RtlText::Fix("2024", false, true)), U"\u0662\u0660\u0662\u0664");
    EXPECT_EQ(RtlText::DigitsToLatin(U8(U"\u0660\u0661\u0669 ab \u06F4")), "019 ab 4");
    EXPECT_EQ(U32(RtlText::DigitsToArabicIndic("a5")), U"a\u0665");
}

TEST(RtlText, ArabicIndicDigitsWithoutLettersStillTakeTheRightToLeftOrder) {
    // No Arabic letter, but Arabic-Indic digit runs with neutrals between them: the neutrals take
    // the right-to-left direction of the numbers, so the runs swap ends while each number keeps
    // its own digits in reading order (worked out by the bidi rules for numbers and neutrals).
    struct Case {
        const char* what;
        std::u32string in;
        DigitForm digits;
        bool rtl;
        std::u32string out;
    };
    const Case cases[] = {
        {"two digits", U"\u0661 \u0662", DigitForm::ArabicIndic, true, U"\u0662 \u0661"},
        {"two digits, by context", U"\u0661 \u0662", DigitForm::Context, true, U"\u0662 \u0661"},
        {"two digits, left-to-right paragraph", U"\u0661 \u0662", DigitForm::ArabicIndic, false,
         U"\u0662 \u0661"},
        {"a range", U"\u0661\u0662\u0663 - \u0664\u0665\u0666", DigitForm::ArabicIndic, true,
         U"\u0664\u0665\u0666 - \u0661\u0662\u0663"},
        // The percent sign follows the number, so it stands to its left.
        {"percent", U"50%", DigitForm::ArabicIndic, true, U"%\u0665\u0660"},
        {"one number", U"2024", DigitForm::ArabicIndic, true, U"\u0662\u0660\u0662\u0664"},
        // Shown with Latin digits there is nothing right to left left: unchanged.
        {"latin digits", U"\u0661 \u0662", DigitForm::Latin, true, U"1 2"},
        {"latin percent", U"50%", DigitForm::Latin, true, U"50%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U32(RtlText::Convert(U8(c.in), c.digits, c.rtl)), c.out) << c.what;
    EXPECT_EQ(U32(RtlText::Fix("50%", false, true)), U"%\u0665\u0660");
    // Wrapped lines go through the same step.
    auto lines = RtlText::ConvertWrappedLines(U8(U"\u0661 \u0662"), 1000, nullptr, 20, engine::FontStyle::Normal,
                                              DigitForm::ArabicIndic);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(U32(lines[0]), U"\u0662 \u0661");
}

TEST(RtlText, DiacriticsDroppedUnlessAsked) {
    // meem damma hah fatha meem fatha shadda dal
    const std::u32string withMarks = U"\u0645\u064F\u062D\u064E\u0645\u064E\u0651\u062F";
    EXPECT_EQ(U32(RtlText::Fix(U8(withMarks))), U"\uFEAA\uFEE4\uFEA4\uFEE3");
    // Kept, the marks follow their letters in the visual string and do not break joining.
    std::u32string shown = U32(RtlText::Fix(U8(withMarks), true));
    std::u32string letters;
    for (char32_t c : shown)
        if (c >= 0xFE70) letters.push_back(c);
    EXPECT_EQ(letters, U"\uFEAA\uFEE4\uFEA4\uFEE3");
    EXPECT_EQ(shown.size(), withMarks.size());
    EXPECT_EQ(shown[0], U'\uFEAA');  // dal first, then the marks of the second meem
}

TEST(RtlText, ConvertingTwiceChangesNothing) {
    const char* texts[] = {"\u0633\u0644\u0627\u0645",
                           "Hello \u0645\u0631\u062D\u0628\u0627!",
                           "\u0631\u0642\u0645 123",
                           "plain English.",
                           "",
                           "\u0645\u062D\u0645\u062F\n\u0639\u0644\u064A (2)"};
    for (const char* t : texts) {
        std::string once = RtlText::Fix(t);
        EXPECT_EQ(RtlText::Fix(once), once) << t;
        std::string ctx = RtlText::Convert(t, DigitForm::Context);
        EXPECT_EQ(RtlText::Convert(ctx, DigitForm::Context), ctx) << t;
    }
    // Text without right-to-left letters is left as it is.
    EXPECT_EQ(RtlText::Fix("Score: 10!"), "Score: 10!");
}

TEST(RtlText, ArabicConversionTakesDirectionFromTheText) {
    const std::u32string in = U"Ali \u0639\u0644\u064A";
    EXPECT_EQ(U32(RtlText::FixArabic(U8(in))), U"Ali \uFEF2\uFEE0\uFECB");
    EXPECT_EQ(U32(RtlText::Fix(U8(in))), U"\uFEF2\uFEE0\uFECB Ali");
    EXPECT_EQ(U32(RtlText::FixArabic(U8(U"\u0639\u0644\u064A 7")))[0], U'7');
}

TEST(RtlText, RightToLeftCharacterTest) {
    struct Case {
        char32_t c;
        bool rtl;
    };
    const Case cases[] = {{U'a', false},
                          {U'1', false},
                          {U' ', false},
                          {0x0627, true} /*alef*/,
                          {0xFEFB, true} /*lam-alef*/,
                          {0x05D0, true} /*hebrew alef*/,
                          {0x0661, true} /*digit one*/,
                          {0x064E, false} /*fatha: a mark*/,
                          {0x00E9, false}};
    for (const Case& c : cases)
        EXPECT_EQ(RtlText::IsRtlCharacter(c.c), c.rtl) << std::hex << static_cast<int>(c.c);
    EXPECT_TRUE(RtlText::HasRtlCharacters("abc \u0628"));
    EXPECT_FALSE(RtlText::HasRtlCharacters("abc"));
}

TEST(RtlText, WordWrapBreaksIntoDisplayLinesThatFit) {
    auto font = engine::Font::Default();
    const int size = 20;
    // Three words: w1 w2 w3; a width that holds two words and a space but not three.
    const std::string w1 = "\u0645\u062D\u0645\u062F", w2 = "\u0639\u0644\u064A",
                      w3 = "\u0633\u0644\u0627\u0645";
    const std::string all = w1 + " " + w2 + " " + w3;
    const float two = font->MeasureWidth(RtlText::Fix(w1 + " " + w2), size);
    const float three = font->MeasureWidth(RtlText::Fix(all), size);
    ASSERT_LT(two, three);
    auto lines = RtlText::ConvertWrappedLines(all, two + 1.0f, font.get(), size, engine::FontStyle::Normal,
                                              DigitForm::Context);
    ASSERT_EQ(lines.size(), 2u);
    // First line holds the first two words (in display order: w2 left of w1), the second w3.
    EXPECT_EQ(lines[0], RtlText::Fix(w1 + " " + w2));
    EXPECT_EQ(lines[1], RtlText::Fix(w3));
    for (const auto& l : lines) EXPECT_LE(font->MeasureWidth(l, size), two + 1.0f);
    // Wide enough: one line, equal to the plain conversion.
    EXPECT_EQ(RtlText::ConvertWrapped(all, three + 10, font.get(), size, engine::FontStyle::Normal,
                                      DigitForm::Latin),
              RtlText::Fix(all));
    // Narrower than any word: every word on its own line, long words split, nothing lost.
    auto narrow = RtlText::ConvertWrappedLines(all, 1.0f, font.get(), size, engine::FontStyle::Normal,
                                               DigitForm::Latin);
    EXPECT_GE(narrow.size(), 3u);
    // Explicit line breaks start new lines; Latin text wraps too.
    auto latin = RtlText::ConvertWrappedLines("one two\nthree", 1000, font.get(), size,
                                              engine::FontStyle::Normal, DigitForm::Latin);
    ASSERT_EQ(latin.size(), 2u);
    EXPECT_EQ(latin[0], "one two");
    EXPECT_EQ(latin[1], "three");
    EXPECT_TRUE(
        RtlText::ConvertWrappedLines("", 100, font.get(), size, engine::FontStyle::Normal, DigitForm::Latin)
            .empty());
}

TEST(Utf8, RoundTripAndMalformedBytes) {
    const std::string s = "a\u00E9\u0628\U0001F600";
    EXPECT_EQ(Utf8::Decode(s), U"a\u00E9\u0628\U0001F600");
    EXPECT_EQ(Utf8::Encode(Utf8::Decode(s)), s);
    EXPECT_EQ(Utf8::Decode("\xFF"
                           "a"),
              U"\uFFFDa");
    EXPECT_EQ(Utf8::Decode("\xE0\x80"), U"\uFFFD");        // cut short
    EXPECT_EQ(Utf8::Decode("\xC0\xAF"), U"\uFFFD\uFFFD");  // overlong
}
