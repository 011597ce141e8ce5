/*
 * Exercises the shared helpers and small data types: number and colour text, clamping and
 * remapping, key/value lists, timestamps, shuffling and sprite copies. The number and colour tests
 * are tables of exact results, whose boundary rows fix where a format changes or an input is
 * refused.
 */
#include <algorithm>
#include <numeric>

#include "Common2Test.h"
#include "engine/core/Reflection.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/Common/DataTypes/KeyValueDictionary.h"
#include "game/Common/DataTypes/MinMax.h"
#include "game/Common/DataTypes/StringKeyValueDict.h"
#include "game/Common/DataTypes/UDateTime.h"
#include "game/Common/Extensions/ColorExtensions.h"
#include "game/Common/Extensions/Extensions.h"

using XQ::ColorExtensions;
using XQ::Extensions;

class ExtensionsTest : public Common2Test {};

TEST_F(ExtensionsTest, ToKStringTable) {
    // Shortening starts at 10'000 and keeps at most two decimals, without trailing zeros: 12'345
    // gives 12.345 and so 12.35k. The unit is chosen before rounding, which is why 999'999 becomes
    // 1000k and not 1m. Negative numbers fall below the first threshold and are written in full.
    const std::pair<int, const char*> cases[] = {
        {0, "0"},
        {9'999, "9999"},
        {10'000, "10k"},
        {12'345, "12.35k"},
        {10'125, "10.13k"},
        {999'999, "1000k"},
        {1'000'000, "1m"},
        {1'500'000, "1.5m"},
        {-20'000, "-20000"},
        {123'456'789, "123.46m"},
        {1'000'000'000, "1b"},
        {2'147'483'647, "2.15b"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(Extensions::ToKString(value), text) << value;
}

TEST_F(ExtensionsTest, HexToColorTable) {
    struct Case {
        const char* hex;
        bool ok;
        engine::Color32 c;
    };
    // Short forms double each digit: abc is AA BB CC, or 170, 187, 204, and a fourth digit d gives
    // alpha DD, or 221. Seven digits are read like three, so 1234567 gives 11 22 33 and opaque
    // alpha, with the rest ignored. Five digits, a second # or a trailing newline are refused.
    const Case cases[] = {
        {"#1A2B3C", true, {26, 43, 60, 255}},
        {"abc", true, {170, 187, 204, 255}},
        {"#abcd", true, {170, 187, 204, 221}},
        {"1234567", true, {17, 34, 51, 255}},
        {"FF000080", true, {255, 0, 0, 128}},
        {"#12345", false, {0, 0, 0, 0}},
        {"xyz", false, {0, 0, 0, 0}},
        {"abc\n", false, {0, 0, 0, 0}},
        {"", false, {0, 0, 0, 0}},
        {"##abc", false, {0, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        // Starts from 9s so that a refused input is seen to overwrite the output with zeros, not
        // leave it alone.
        engine::Color32 c(9, 9, 9, 9);
        EXPECT_EQ(ColorExtensions::HexToColor(k.hex, c), k.ok) << k.hex;
        EXPECT_EQ((std::array{c.r, c.g, c.b, c.a}), (std::array{k.c.r, k.c.g, k.c.b, k.c.a})) << k.hex;
    }
}

TEST_F(ExtensionsTest, ToHexClampsAndRoundsHalvesToEven) {
    EXPECT_EQ(ColorExtensions::ToHex({1, 0, 0, 1}), "FF0000FF");
    // 0.5 * 255 is 127.5, which goes to the even 128, hex 80; 2.0 clamps to FF and -1.0 to 00.
    EXPECT_EQ(ColorExtensions::ToHex({0.5f, 2.0f, -1.0f, 1}), "80FF00FF");
    // Round trip through the parser.
    engine::Color32 c;
    ASSERT_TRUE(ColorExtensions::HexToColor(ColorExtensions::ToHex({0.2f, 0.4f, 0.6f, 0.8f}), c));
    EXPECT_EQ(ColorExtensions::ToHex(c), ColorExtensions::ToHex({0.2f, 0.4f, 0.6f, 0.8f}));
}

TEST_F(ExtensionsTest, ClampAndRemap) {
    XQ::MinMax range(0, 1);
    EXPECT_EQ(range.ClampValue(-1), 0);
    EXPECT_EQ(range.ClampValue(2), 1);
    EXPECT_EQ(range.ClampValue(0.5f), 0.5f);
    EXPECT_EQ(XQ::MinMax(5, 1).ClampValue(3), 1);  // Max tested first
    EXPECT_FLOAT_EQ(Extensions::RemapRange(5, 0, 10, 100, 200), 150);
    // Input outside the source range is extrapolated, not clamped: 15 is 1.5 times the range, so
    // 100 + 1.5 * 100 = 250.
    EXPECT_FLOAT_EQ(Extensions::RemapRange(15, 0, 10, 100, 200), 250);
    EXPECT_FLOAT_EQ(Extensions::RemapRange(3, 2, 2, 100, 200), 100);  // empty source range: no NaN
}

TEST_F(ExtensionsTest, KeyedWriteAppendsAndReadGivesFirst) {
    XQ::Common::StringKeyValueDict d{{"a", "1"}};
    d.Set("a", {"a", "2"});
    ASSERT_EQ(d.Count(), 2);
    EXPECT_EQ(d.Get("a")->Value, "1");
    EXPECT_EQ(d.Get("A"), nullptr);  // case-sensitive
    EXPECT_EQ(d.At(1).ToString(), "a=2");
    EXPECT_THROW(d.At(5), std::out_of_range);
    // Removal matches key and value together, so only the older entry goes and Get now reaches the
    // second one.
    EXPECT_TRUE(d.Remove({"a", "1"}));
    EXPECT_EQ(d.Get("a")->Value, "2");

    XQ::Common::KeyValueDictionary k(std::map<std::string, engine::Json>{{"b", 2}, {"a", "x"}});
    EXPECT_EQ(k.At(0).Key, "a");  // the map's key order
    EXPECT_EQ(k.At(0).ToString(), "a=x");
    EXPECT_TRUE(k.ContainsKey("b"));
    // Contains compares the value too: b is present with 2, not 3.
    EXPECT_FALSE(k.Contains({"b", 3}));

    // Serialisable as records.
    XQ::Common::StringKeyValueDict back;
    ASSERT_TRUE(engine::ParseJson(engine::DumpJson(d), back));
    EXPECT_EQ(back.List, d.List);
}

TEST_F(ExtensionsTest, UDateTimeConversions) {
    using namespace std::chrono;
    XQ::Common::UDateTime oneSecond(system_clock::time_point(seconds(1)));
    // Timestamps count milliseconds from the epoch, so one second is 1000.
    EXPECT_EQ(oneSecond.Timestamp, 1000);
    EXPECT_EQ(XQ::Common::UDateTime(int64_t{0}).ToDateTime(), system_clock::time_point{});
    EXPECT_EQ(engine::DumpJson(XQ::Common::UDateTime(int64_t{42})), R"({"Timestamp":42})");
    XQ::Common::UDateTime::SetClockForTesting([]() -> int64_t { return 1234; });
    EXPECT_EQ(XQ::Common::UDateTime::Now().Timestamp, 1234);
}

TEST_F(ExtensionsTest, ShuffleIsAPermutationAndLeavesTinyListsAlone) {
    std::vector<int> empty, one{7};
    // auto copies the generator state, so a single draw by either call would make the comparison
    // below fail.
    auto before = Extensions::rng();
    Extensions::Shuffle(empty);
    Extensions::Shuffle(one);
    EXPECT_EQ(Extensions::rng(), before);  // nothing drawn
    EXPECT_EQ(one, std::vector<int>{7});
    std::vector<int> v(50);
    std::iota(v.begin(), v.end(), 0);
    auto shuffled = v;
    Extensions::Shuffle(shuffled);
    // Only the contents are compared, since a fair shuffle may by chance return the original
    // order.
    EXPECT_TRUE(std::is_permutation(v.begin(), v.end(), shuffled.begin()));
}

TEST_F(ExtensionsTest, SpriteTextureConversion) {
    auto tex = std::make_shared<engine::Texture2D>(4, 4);
    tex->Fill(engine::Color(0, 0, 1, 1));
    tex->SetPixel(2, 1, engine::Color(1, 0, 0, 1));
    auto whole = Extensions::ToSprite(tex);
    ASSERT_TRUE(whole);
    EXPECT_FLOAT_EQ(whole->normalizedPivot().x, 0.5f);
    EXPECT_EQ(Extensions::ToTexture2D(whole), tex);  // covers it all: the texture itself

    // Covers x 2 to 3 and y 1 to 2, so the red pixel lands at (0, 0) of the copy, and (1, 1) comes
    // from the blue (3, 2).
    auto part = engine::Sprite::Create(tex, engine::Rect(2, 1, 2, 2));
    part->name = "part";
    auto copy = Extensions::ToTexture2D(part);
    ASSERT_TRUE(copy);
    ASSERT_NE(copy, tex);
    EXPECT_EQ(copy->width(), 2);
    EXPECT_EQ(copy->name, "part");
    EXPECT_EQ(copy->GetPixel32(0, 0).r, 255);  // (2, 1) of the source
    EXPECT_EQ(copy->GetPixel32(1, 1).b, 255);
    EXPECT_EQ(Extensions::ToTexture2D(nullptr), nullptr);
}
