/*
 * Checks the lookup of layer names and tags from the content table, and the parser that accepts or
 * refuses such tables. Lookups work in both directions and answer unknown input with -1 or an
 * empty name. Names set at run time last until a reset brings the table back. The parser is tested
 * on text alone, without the fixture.
 */
#include "CoreTestUtil.h"
#include "engine/core/Layers.h"

using namespace engine;

TEST_F(CoreTest, LayerNamesAndTagsComeFromTheContentTable) {
    EXPECT_EQ(LayerMask::NameToLayer("TrafficCarVolume"), 8);
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);  // built-in numbers stay
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    EXPECT_EQ(LayerMask::LayerToName(8), "TrafficCarVolume");
    EXPECT_EQ(LayerMask::NameToLayer("No Such Layer"), -1);
    // Layers are numbered 0 to 31, so 32 is just past the end.
    EXPECT_EQ(LayerMask::LayerToName(32), "");
    for (const char* tag : {"Player", "Character", "Traffic Car", "Car", "MainCamera"})
        EXPECT_TRUE(Tags::IsDefined(tag)) << tag;
    // Tags are case-sensitive: "Player" is defined, "player" is not.
    EXPECT_FALSE(Tags::IsDefined("player"));

    LayerMask::SetLayerName(20, "Scratch");
    EXPECT_EQ(LayerMask::NameToLayer("Scratch"), 20);
    LayerMask::Reset();  // back to the table
    EXPECT_EQ(LayerMask::NameToLayer("Scratch"), -1);
    EXPECT_EQ(LayerMask::NameToLayer("TrafficCarVolume"), 8);
}

TEST(LayerTableTest, RefusesMalformedTablesWithAReason) {
    // Builds a layer list of n names, "Default" followed by empty ones, and leaves the outer
    // object open so that a row can add tags or just close it. The optional extra entry comes on
    // top of n, so 31 plus one passes the count check and reaches the check meant for that row.
    auto names = [](int n, const char* extra = nullptr) {
        std::string s = "{\"layers\": [";
        for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + "\"" + (i == 0 ? "Default" : "") + "\"";
        if (extra) s += std::string(",") + extra;
        return s + "]";
    };
    struct Case {
        std::string text;
        const char* why;  // empty: accepted
    };
    const Case cases[] = {
        {names(32) + "}", ""},
        {names(32) + ", \"tags\": [\"Player\", \"Player\"]}", ""},  // a repeated tag is kept once
        {names(31) + "}", "exactly 32"},
        {names(33) + "}", "exactly 32"},
        {names(31, "\"Default\"") + "}", "used twice"},
        {names(31, "7") + "}", "not a text"},
        {names(32) + ", \"tags\": [\"\"]}", "non-empty"},
        {"[1, 2]", "not a JSON object"},
        {"{\"layers\": ", "not a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        auto t = LayerTable::Parse(c.text, &why);
        if (!*c.why) {
            ASSERT_TRUE(t) << why;
            EXPECT_EQ(t->layers.size(), 32u);
        } else {
            EXPECT_FALSE(t);
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
    // A null reason pointer is accepted.
    EXPECT_EQ(LayerTable::Parse(names(32) + ", \"tags\": [\"Player\", \"Player\"]}", nullptr)->tags.size(),
              1u);
}
