/*
 * Checks colours as hex text, as bytes, as hue, saturation and value, and under gamma curves and
 * blending. Table-driven tests push each row through one conversion, and the hex writing and HSV
 * tests also feed a result back through the opposite conversion. Bytes are compared exactly, while
 * computed floats mostly get a small tolerance. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/math/ColorUtility.h"

namespace engine {
namespace {

// A parse accepts one optional # and then 3, 4, 6 or 8 hex digits. Short forms double each digit,
// so "abc" reads as AA BB CC, or 170, 187, 204. Forms without alpha digits get alpha 255.
TEST(ColorTest, HexTextParses) {
    struct Case {
        const char* text;
        bool ok;
        Color32 expected;
    };
    const Case cases[] = {
        {"#1A2B3C", true, {26, 43, 60, 255}},
        {"1a2b3c", true, {26, 43, 60, 255}},
        {"1A2B3C80", true, {26, 43, 60, 128}},
        {"#FF000000", true, {255, 0, 0, 0}},
        {"abc", true, {170, 187, 204, 255}},
        {"#abcd", true, {170, 187, 204, 221}},
        {"#12345", false, {0, 0, 0, 0}},
        {"1234567", false, {0, 0, 0, 0}},
        {"GG0000", false, {0, 0, 0, 0}},
        {"xyz", false, {0, 0, 0, 0}},
        {"", false, {0, 0, 0, 0}},
        {"#", false, {0, 0, 0, 0}},
        {"##123456", false, {0, 0, 0, 0}},
        {" 123456", false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starts as a grey near byte 76, so a failed parse has to overwrite the colour with zeros
        // to match its row.
        Color color(0.3f, 0.3f, 0.3f, 0.3f);
        EXPECT_EQ(ColorUtility::TryParseHtmlString(c.text, color), c.ok) << c.text;
        EXPECT_EQ(Color32(color), c.expected) << c.text;
    }
}

TEST(ColorTest, HexTextIsWritten) {
    struct Case {
        Color color;
        const char* rgb;
        const char* rgba;
    };
    const Case cases[] = {
        {Color::red(), "FF0000", "FF0000FF"},
        {Color(0.5f, 0.5f, 0.5f, 0.5f), "808080", "80808080"},  // 127.5 goes to the even 128
        {Color(0.2f, 0.4f, 0.6f, 0.0f), "336699", "33669900"},
        {Color(1.5f, -0.2f, 0.0039f, 1.0f), "FF0001", "FF0001FF"},  // clamped; 0.99 rounds to 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorUtility::ToHtmlStringRGB(c.color), c.rgb);
        EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(c.color), c.rgba);
    }
    // These channels fall on whole bytes (0.2 * 255 = 51, 0.8 * 255 = 204), so the trip through
    // text costs only float rounding.
    Color back;
    ASSERT_TRUE(ColorUtility::TryParseHtmlString(
        "#" + ColorUtility::ToHtmlStringRGBA(Color(0.2f, 0.4f, 0.6f, 0.8f)), back));
    EXPECT_NEAR(back.r, 0.2f, 1e-6f);
    EXPECT_NEAR(back.a, 0.8f, 1e-6f);
}

TEST(ColorTest, ByteColoursConvertBothWays) {
    EXPECT_EQ(Color32(Color(0.5f, 1.0f, 0.0f, 1.2f)), Color32(128, 255, 0, 255));
    EXPECT_EQ(Color32(Color(-1.0f, 0.1f, 0.9f, 0.0f)), Color32(0, 26, 230, 0));  // 25.5 -> 26, 229.5 -> 230
    Color c = Color32(51, 102, 153, 255);
    EXPECT_EQ(c, Color(0.2f, 0.4f, 0.6f, 1.0f));
    // Blending bytes drops the fraction: alpha 255 * 0.5 = 127.5 must give 127, although
    // converting a 0.5 float channel gives 128.
    EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(200, 100, 50, 255), 0.5f),
              Color32(100, 50, 25, 127));
    EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(200, 100, 50, 255), 2.0f),
              Color32(200, 100, 50, 255));
}

// Hue is a fraction of a full turn. For (0.2, 0.4, 0.6) the spread is 0.4, so s = 0.4 / 0.6 and h
// = (4 - 0.2 / 0.4) / 6 = 0.5833. Greys have no spread and read hue 0, and black must not divide
// by its zero maximum.
TEST(ColorTest, HsvConversions) {
    struct Case {
        Color rgb;
        float h, s, v;
    };
    // Expected values from an independent RGB/HSV routine.
    const Case cases[] = {
        {Color::red(), 0, 1, 1},
        {Color::green(), 1.0f / 3, 1, 1},
        {Color::blue(), 2.0f / 3, 1, 1},
        {Color(0.2f, 0.4f, 0.6f), 0.5833333333333334f, 0.6666666666666666f, 0.6f},
        {Color(0.9f, 0.1f, 0.5f), 0.9166666666666666f, 0.888888888888889f, 0.9f},
        {Color(0.3f, 0.3f, 0.3f), 0, 0, 0.3f},
        {Color::black(), 0, 0, 0},
    };
    for (const Case& c : cases) {
        float h, s, v;
        Color::RGBToHSV(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
        Color back = Color::HSVToRGB(h, s, v);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-5f);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-5f);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-5f);
    }
    // Hue 0.75 * 6 = 4.5 is halfway through the blue-to-magenta sector: blue holds 0.8, green
    // falls to 0.8 * (1 - 0.5) = 0.4 and red is midway at 0.6.
    Color purple = Color::HSVToRGB(0.75f, 0.5f, 0.8f);
    EXPECT_NEAR(purple.r, 0.6f, 1e-5f);
    EXPECT_NEAR(purple.g, 0.4f, 1e-5f);
    EXPECT_NEAR(purple.b, 0.8f, 1e-5f);
    EXPECT_EQ(purple.a, 1.0f);
    EXPECT_EQ(Color::HSVToRGB(1.0f, 1, 1), Color::red());  // hue wraps
    // The last argument decides whether a value above 1 survives or is clamped.
    EXPECT_EQ(Color::HSVToRGB(0, 0, 2.0f, true).r, 2.0f);
    EXPECT_EQ(Color::HSVToRGB(0, 0, 2.0f, false).r, 1.0f);
}

TEST(ColorTest, GammaLinearAndLerp) {
    Color lin = Color(0.5f, 0.5f, 0.5f, 0.3f).linear();
    EXPECT_NEAR(lin.r, 0.21404114f, 1e-6f);
    // Alpha is coverage, not light, so the gamma curves must leave it as it was.
    EXPECT_EQ(lin.a, 0.3f);
    Color g = Color(0.2f, 0.2f, 0.2f, 0.3f).gamma();
    EXPECT_NEAR(g.g, 0.48452920f, 1e-6f);
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.25f), Color(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 3.0f), Color::white());
    // Without the clamp, t = 2 extrapolates past the end, alpha included.
    EXPECT_EQ(Color::LerpUnclamped(Color::clear(), Color(1, 1, 1, 1), 2.0f), Color(2, 2, 2, 2));
    EXPECT_NEAR(Color::white().grayscale(), 1.0f, 1e-6f);
    EXPECT_EQ(Color(1, 2, 3, 4) * 2.0f, Color(2, 4, 6, 8));
}

}  // namespace
}  // namespace engine
