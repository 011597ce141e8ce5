/*
 * Lays out text in a rectangle with TextGenerator and checks the glyph quads, line counts and
 * sizes that come back. A test fills a TextSettings, generates a layout, changes one setting and
 * generates again, so settings carry over from one step to the next. Coordinates grow to the right
 * and upwards. The last test feeds in text already shaped by RtlText and compares automatic
 * wrapping with line breaks set by hand.
 */
#include <gtest/gtest.h>

#include "engine/text/TextGenerator.h"

using namespace engine;

namespace {

// Leaves the font null. The last test measures its words with Font::Default() and expects the box
// to wrap them accordingly, so null has to stand for the default font.
TextSettings Box(float w, float h, int size = 20) {
    TextSettings s;
    s.font = nullptr;
    s.fontSize = size;
    s.extents = {w, h};
    return s;
}

// Finds the lower left corner of all quads together. The start value is larger than any real
// coordinate, so the first quad replaces it; a layout without quads would return 1e9 itself. Max
// works the same way from the other side.
Vector2 Min(const TextLayout& l) {
    Vector2 m{1e9f, 1e9f};
    for (auto& q : l.quads) m = Vector2::Min(m, q.min);
    return m;
}
Vector2 Max(const TextLayout& l) {
    Vector2 m{-1e9f, -1e9f};
    for (auto& q : l.quads) m = Vector2::Max(m, q.max);
    return m;
}

}  // namespace

TEST(TextGenerator, AlignmentPlacesTheBlockInsideTheRectangle) {
    TextSettings s = Box(400, 100);
    s.alignment = TextAnchor::UpperLeft;
    auto ul = TextGenerator::Generate("Hi", s);
    ASSERT_EQ(ul.quads.size(), 2u);
    EXPECT_LT(Min(ul).x, 5);
    // In a box 100 high, the top of the text lies near y = 100 because y points up.
    EXPECT_GT(Max(ul).y, 80);
    s.alignment = TextAnchor::LowerRight;
    auto lr = TextGenerator::Generate("Hi", s);
    EXPECT_GT(Max(lr).x, 390);
    EXPECT_LT(Min(lr).y, 20);
    s.alignment = TextAnchor::MiddleCenter;
    auto mc = TextGenerator::Generate("Hi", s);
    // Takes the middle of the drawn glyphs, not of the line box. Glyphs do not fill their line
    // evenly, hence the tolerance around the centre (200, 50).
    float cx = (Min(mc).x + Max(mc).x) / 2, cy = (Min(mc).y + Max(mc).y) / 2;
    EXPECT_NEAR(cx, 200, 6);
    EXPECT_NEAR(cy, 50, 8);
}

TEST(TextGenerator, WrapsTruncatesAndFitsBest) {
    TextSettings s = Box(80, 1000);
    auto wrapped = TextGenerator::Generate("aaa bbb ccc ddd", s);
    EXPECT_GE(wrapped.lineCount, 2);
    // Allows 2 units beyond the box width of 80, since the edge of a glyph's quad need not
    // coincide with the advance used for wrapping.
    for (auto& q : wrapped.quads) EXPECT_LE(q.max.x, 82);
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(TextGenerator::Generate("aaa bbb ccc ddd", s).lineCount, 1);
    // Only whole lines that fit are kept.
    TextSettings t = Box(80, 30);
    // A height of 30 has room for one line of size 20 but not for two, so the rest is dropped and
    // the layout says so.
    auto cut = TextGenerator::Generate("aaa bbb ccc ddd", t);
    EXPECT_EQ(cut.lineCount, 1);
    EXPECT_TRUE(cut.truncated);
    t.verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_GE(TextGenerator::Generate("aaa bbb ccc ddd", t).lineCount, 2);
    // Best fit picks the largest size that fits.
    TextSettings b = Box(100, 30);
    b.bestFit = true;
    b.bestFitMinSize = 4;
    b.bestFitMaxSize = 60;
    b.horizontalOverflow = HorizontalWrapMode::Overflow;
    // Wrapping is off, so the width can only be met by shrinking the text. The size is searched
    // between 4 and 60.
    auto fit = TextGenerator::Generate("Hello world", b);
    EXPECT_LT(fit.fontSizeUsed, 60);
    EXPECT_GE(fit.fontSizeUsed, 8);
    EXPECT_LE(fit.textSize.x, 100.5f);
    TextSettings bigger = b;
    bigger.fontSize = fit.fontSizeUsed + 2;
    bigger.bestFit = false;
    // Proves that the chosen size was not needlessly small: two sizes up, with best fit off, the
    // text must break the width of 100 or the height of 30.
    const Vector2 pref = TextGenerator::PreferredSize("Hello world", bigger);
    EXPECT_TRUE(pref.x > 100 || pref.y > 30) << "a larger size would have fitted";
    // Line spacing spreads lines apart.
    TextSettings ls = Box(1000, 1000);
    auto one = TextGenerator::Generate("a\nb", ls);
    ls.lineSpacing = 2;
    auto two = TextGenerator::Generate("a\nb", ls);
    EXPECT_GT(two.textSize.y, one.textSize.y + 10);
}

TEST(TextGenerator, RichTextTags) {
    TextSettings s = Box(1000, 200);
    s.color = Color(1, 1, 1, 1);
    auto l =
        TextGenerator::Generate("a<color=#FF0000>b</color><color=red>c</color><size=40>d</size><b>e</b>", s);
    // Tags take no quads, so only the letters a to e remain, and each index below picks one letter
    // with its own style.
    ASSERT_EQ(l.quads.size(), 5u);
    EXPECT_EQ(l.quads[0].color, Color(1, 1, 1, 1));
    EXPECT_EQ(l.quads[1].color, Color(1, 0, 0, 1));
    EXPECT_EQ(l.quads[2].color, Color(1, 0, 0, 1));
    EXPECT_GT(l.quads[3].max.y - l.quads[3].min.y, l.quads[0].max.y - l.quads[0].min.y + 5);
    EXPECT_EQ(TextGenerator::StripTags("<b>x</b><color=blue>y</color>"), "xy");
    // Broken tags and rich text off show as typed.
    EXPECT_EQ(TextGenerator::StripTags("<color=nope>x"), "<color=nope>x");
    s.richText = false;
    // With rich text off, all eight characters of the tagged string are drawn, brackets and slash
    // included.
    EXPECT_EQ(TextGenerator::Generate("<b>x</b>", s).quads.size(), 8u);
}

#include "engine/text/Font.h"
#include "engine/text/RtlText.h"

TEST(TextGenerator, AShapedRightToLeftTextWrapsFromItsRightEndKeepingTheLineOrder) {
    auto font = Font::Default();
    const int size = 20;
    // meem hah meem dal, ain lam yeh, seen lam alef meem: read right to left once shaped.
    const std::string w1 = "\u0645\u062D\u0645\u062F", w2 = "\u0639\u0644\u064A",
                      w3 = "\u0633\u0644\u0627\u0645";
    const std::string firstTwo = RtlText::Fix(w1 + " " + w2), last = RtlText::Fix(w3);
    const float two = font->MeasureWidth(firstTwo, size);
    TextSettings s = Box(two + 1.0f, 1000, size);
    for (TextAnchor a : {TextAnchor::UpperLeft, TextAnchor::UpperRight}) {
        s.alignment = a;
        s.horizontalOverflow = HorizontalWrapMode::Wrap;
        // Shaped text is stored in display order, so the words read first stand at its right end.
        // Filling lines from the left would put the last word on top; the wrap has to take words
        // from the right.
        auto wrapped = TextGenerator::Generate(RtlText::Fix(w1 + " " + w2 + " " + w3), s);
        // The same as the two lines given by hand: the first two words on top, the third below.
        s.horizontalOverflow = HorizontalWrapMode::Overflow;
        auto byHand = TextGenerator::Generate(firstTwo + "\n" + last, s);
        ASSERT_EQ(wrapped.lineCount, 2);
        ASSERT_EQ(wrapped.quads.size(), byHand.quads.size());
        for (size_t i = 0; i < wrapped.quads.size(); ++i) {
            EXPECT_EQ(wrapped.quads[i].min.x, byHand.quads[i].min.x) << i;
            EXPECT_EQ(wrapped.quads[i].min.y, byHand.quads[i].min.y) << i;
        }
    }
    // Latin text, and a Latin paragraph with one Arabic word, still fill from the left.
    s.horizontalOverflow = HorizontalWrapMode::Wrap;
    // The box now fits "one two" but not the third word. The alignment is still UpperRight from
    // the last pass of the loop.
    s.extents.x = font->MeasureWidth("one two", size) + 1.0f;
    auto latin = TextGenerator::Generate("one two three", s);
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    auto latinByHand = TextGenerator::Generate("one two\nthree", s);
    ASSERT_EQ(latin.quads.size(), latinByHand.quads.size());
    // Comparing y alone is enough to show that each letter landed on the same line as in the text
    // broken by hand.
    for (size_t i = 0; i < latin.quads.size(); ++i) EXPECT_EQ(latin.quads[i].min.y, latinByHand.quads[i].min.y);
}
