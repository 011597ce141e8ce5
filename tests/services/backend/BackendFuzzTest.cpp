// Bounded fuzzing of path and JSON handling: random and mutated inputs through the parsers and
// the tree, then a share of them through the server over loopback. A fixed number of inputs from
// a fixed seed, so every run covers the same ones; a failure prints the seed.
#include <gtest/gtest.h>

#include <random>

#include "BackendTestSupport.h"
#include "engine/backend/DatabasePath.h"
#include "engine/core/Log.h"
#include "services/backend/JsonTree.h"

namespace backend_test {
namespace {

using engine::backend::DatabasePath;

// Feeds generated text to the path parser, the value parser, the tree and the HTTP front end, and
// asserts properties instead of fixed answers. RandomText builds strings from awkward bytes, while
// Mutate damages these valid JSON seeds, so inputs can also fail deep inside the parser. In the
// first test one tree lives through the whole loop, so a write can meet what earlier ones left
// behind. In the second, one signed-in user sends such paths and bodies, and the statuses are
// checked.
const char* kSeeds[] = {
    R"({"SenderUserId":"u","Message":"hi","TimeSent":{"Timestamp":1700000000123}})",
    R"({"PlayerId":"","UserName":"Sam","Score":12.5})",
    R"([1,2,{"a":[null,{}]}])",
    R"("text \u00e9 \ud83d\ude00")",
    "9007199254740993",
    "-1.5e308",
    "true",
    "null",
};

std::string RandomText(std::mt19937& rng, size_t maxLen) {
    // Bytes are drawn one at a time, so the two-byte letter 0xC3 0xA9 can come out split and 0xFF
    // can stand anywhere: the text need not be valid UTF-8.
    static const std::string alphabet = "ab/.#$[]{}\":,0123456789 -_\\\n\x01\xc3\xa9\xff%";
    std::uniform_int_distribution<size_t> len(0, maxLen), pick(0, alphabet.size() - 1);
    std::string s(len(rng), ' ');
    for (auto& c : s) c = alphabet[pick(rng)];
    return s;
}

std::string Mutate(std::mt19937& rng, std::string s) {
    std::uniform_int_distribution<int> op(0, 3), byte(0, 255);
    const int edits = 1 + static_cast<int>(rng() % 4);
    // An erase can empty the string, and the modulo below would then divide by zero, so editing
    // stops there.
    for (int i = 0; i < edits && !s.empty(); ++i) {
        const size_t at = rng() % s.size();
        switch (op(rng)) {
            case 0: s[at] = static_cast<char>(byte(rng)); break;
            case 1: s.erase(at, 1 + rng() % 3); break;
            case 2: s.insert(at, 1, "{}[]\",:"[rng() % 7]); break;
            default: s.insert(at, s.substr(0, std::min<size_t>(s.size(), 16))); break;
        }
    }
    return s;
}

// Tests the shape the tree may hold: no array, empty object or null at any level, and valid keys
// throughout. {"a":{"b":1}} passes, {"a":{}} and {"a":[1]} fail. A null at the top fails as well,
// so callers allow that case themselves.
bool IsStoredForm(const nlohmann::json& v, int depth = 0) {
    if (depth > 40) return false;
    if (v.is_array() || (v.is_object() && v.empty())) return false;
    if (!v.is_object()) return !v.is_null();
    for (auto it = v.begin(); it != v.end(); ++it)
        if (!DatabasePath::IsValidKey(it.key()) || !IsStoredForm(it.value(), depth + 1)) return false;
    return true;
}

TEST(BackendFuzz, PathsAndValuesNeverBreakTheParsersOrTheTree) {
    const std::uint32_t seed = 20240518;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    services::backend::JsonTree tree;
    int iterations = 0;
    while (iterations < 50000) {
        ++iterations;
        const std::string path = RandomText(rng, 24);
        std::string why;
        if (auto keys = DatabasePath::Parse(path, &why)) {
            for (const auto& k : *keys) ASSERT_TRUE(DatabasePath::IsValidKey(k)) << path;
            // Joining the keys and parsing the result must give the same keys, so no accepted key
            // can split differently the second time.
            ASSERT_EQ(DatabasePath::Parse(DatabasePath::Join(*keys)), keys);
        } else {
            ASSERT_FALSE(why.empty());
        }
        const std::string text = (rng() % 3 == 0) ? RandomText(rng, 40) : Mutate(rng, kSeeds[rng() % std::size(kSeeds)]);
        auto value = services::backend::ParseValue(text, &why);
        if (!value) continue;
        ASSERT_TRUE(value->is_null() || IsStoredForm(*value)) << text;
        auto keys = DatabasePath::Parse(path);
        if (!keys || keys->empty()) continue;
        tree.Set(*keys, *value);
        ASSERT_EQ(tree.Get(*keys), *value) << path;
        // The whole tree is checked after each write: when a null removes the last child, the
        // parent must go too, or its empty object fails here.
        ASSERT_TRUE(tree.root().is_null() || IsStoredForm(tree.root()));
    }
    EXPECT_GT(iterations, 1000);
}

TEST(BackendFuzz, ServerAnswersRandomRequestsWithClearStatuses) {
    engine::LogCapture quiet;
    TempDir dir;
    sb::BackendServer server(ServerOptions(dir.file("fuzz.sqlite")));
    ASSERT_TRUE(server.Start());
    const RawUser u = RawAnonymous(server.url());
    const std::uint32_t seed = 7;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::string prefixes[] = {"Leaderboards/Drift-Points/" + u.uid, "Public-Chat/Messages", "Chat-Settings", ""};
    int sent = 0;
    while (sent < 300) {
        ++sent;
        std::string path = prefixes[rng() % std::size(prefixes)];
        if (rng() % 2) path += "/" + RandomText(rng, 10);
        std::string target = "/db/";
        // The unsigned type keeps bytes from 0x80 up positive, so both digit indexes stay within 0
        // to 15: 0xC3 becomes %C3. Slashes pass unescaped and still separate keys.
        for (unsigned char c : path) {
            static const char* hex = "0123456789ABCDEF";
            if (std::isalnum(c) || c == '/' || c == '-' || c == '_') target += static_cast<char>(c);
            else target += std::string("%") + hex[c >> 4] + hex[c & 15];
        }
        const std::string body = (rng() % 2) ? RandomText(rng, 60) : Mutate(rng, kSeeds[rng() % std::size(kSeeds)]);
        const bool put = rng() % 3 != 0;
        const auto r = Raw(server.url(), put ? "PUT" : "GET", target, body, rng() % 5 ? u.idToken : "x.y");
        ASSERT_TRUE(r.status == 200 || r.status == 400 || r.status == 401 || r.status == 403 || r.status == 404)
            << r.status << " " << target;
        if (r.status != 200) {
            ASSERT_TRUE(r.body.is_object() && r.body.contains("error")) << target;
        }
    }
    // Only the one row this user may write can have appeared.
    const json root = server.AdminGet("");
    // A null root means that no random write was left in the store, which is a valid outcome.
    if (!root.is_null()) {
        EXPECT_EQ(root.size(), 1u);
        EXPECT_EQ(root["Leaderboards"]["Drift-Points"].size(), 1u);
    }
    EXPECT_EQ(Raw(server.url(), "GET", "/health").status, 200);
}

}  // namespace
}  // namespace backend_test
