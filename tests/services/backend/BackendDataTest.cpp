// Database data handling without a network: paths, value checks, the tree, ordering, push keys,
// tokens.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/backend/DataSnapshot.h"
#include "engine/backend/DatabasePath.h"
#include "engine/backend/PushId.h"
#include "services/backend/JsonTree.h"
#include "services/backend/TokenSigner.h"

namespace {

using nlohmann::json;
using engine::backend::DatabasePath;
namespace sb = services::backend;

// One slash at the start or end adds no key, while an empty key between two slashes is refused.
// The count is compared as well as acceptance, so a path split wrongly fails even when it is
// accepted.
TEST(BackendPath, AcceptsAndRefusesTable) {
    struct Case {
        const char* path;
        bool ok;
        size_t keys;
    };
    const Case cases[] = {
        {"", true, 0},
        {"/", true, 0},
        {"Public-Chat/Messages/", true, 2},
        {"/Leaderboards/Drift-Points/uid_1", true, 3},
        {"Chat-Blocked-Users/\xD8\xB9\xD9\x84\xD9\x8A", true, 2},  // Arabic key
        {"a//b", false, 0},
        {"a/../b", false, 0},
        {"..", false, 0},
        {"a/.", false, 0},
        {"a.b", false, 0},
        {"a#b", false, 0},
        {"a$b", false, 0},
        {"a[b", false, 0},
        {"a]b", false, 0},
        {"a\nb", false, 0},
        {"a/\xC0\xAF", false, 0},  // overlong "/"
        {"a/\xED\xA0\x80", false, 0},  // surrogate
    };
    for (const auto& c : cases) {
        auto keys = DatabasePath::Parse(c.path);
        EXPECT_EQ(keys.has_value(), c.ok) << c.path;
        // The count is read only when a result exists and was expected; a wrong acceptance is
        // already reported by the check before.
        if (keys && c.ok) {
            EXPECT_EQ(keys->size(), c.keys) << c.path;
        }
    }
    // One byte over the limit. The limit is in bytes, so keys with multi-byte characters reach it
    // with fewer characters.
    EXPECT_FALSE(DatabasePath::Parse(std::string(DatabasePath::kMaxKeyBytes + 1, 'k')));
    std::string deep;
    // The loop includes kMaxDepth itself and so builds one key too many: a limit of 3 would give
    // "k/k/k/k/", four keys. The trailing slash does not count.
    for (size_t i = 0; i <= DatabasePath::kMaxDepth; ++i) deep += "k/";
    EXPECT_FALSE(DatabasePath::Parse(deep));
}

TEST(BackendJsonTree, SetDeletesAndPrunesParents) {
    sb::JsonTree tree;
    tree.Set({"a", "b", "c"}, 1);
    tree.Set({"a", "b", "d"}, "x");
    EXPECT_EQ(tree.Get({"a", "b"}), json({{"c", 1}, {"d", "x"}}));
    // Writing null deletes. "d" is still there, so "a/b" must survive this step and may vanish
    // only with the next one.
    tree.Set({"a", "b", "c"}, nullptr);
    EXPECT_TRUE(tree.Exists({"a", "b"}));
    tree.Set({"a", "b", "d"}, nullptr);  // last child gone: "a/b" and "a" vanish
    EXPECT_FALSE(tree.Exists({"a", "b"}));
    EXPECT_FALSE(tree.Exists({"a"}));
    EXPECT_TRUE(tree.root().is_null());
    tree.Set({"s"}, 5);
    tree.Set({"s", "child"}, true);  // a scalar parent becomes an object
    EXPECT_EQ(tree.Get({"s"}), json({{"child", true}}));
}

TEST(BackendJsonTree, ParseValueNormalisesAndRefuses) {
    std::string why;
    // Null and empty members disappear and arrays become objects keyed by index. In "c", item 1
    // holds only a null, so it empties and is dropped, leaving {"0":7}. The number in "e" is 2^53
    // + 1, which a double can't hold exactly.
    EXPECT_EQ(*sb::ParseValue(R"({"a":null,"b":{},"c":[7,{"d":null}],"e":9007199254740993})", &why),
              json::parse(R"({"c":{"0":7},"e":9007199254740993})"));
    EXPECT_EQ(sb::ParseValue(R"({"Timestamp": 1700000000123})", &why)->at("Timestamp").get<int64_t>(),
              1700000000123);
    // An empty object is accepted and becomes null, which differs from a refusal: the optional
    // holds a value here.
    EXPECT_TRUE(sb::ParseValue("{}", &why)->is_null());
    // Covers broken syntax, forbidden characters in keys at the top and nested, an empty key, and
    // text that is not valid UTF-8.
    for (const char* bad : {"{", "[1,]", "nul", R"({"a.b":1})", R"({"a":{"$x":1}})", R"({"":1})", "\"\xff\""}) {
        EXPECT_FALSE(sb::ParseValue(bad, &why)) << bad;
    }
    // The brackets balance, so this is valid JSON and only its 40 levels cause the refusal.
    EXPECT_FALSE(sb::ParseValue(std::string(40, '[') + std::string(40, ']'), &why));
    EXPECT_EQ(why, "value nested too deeply");
}

TEST(BackendQuery, ScoreOrderFollowsTypeOrderThenKey) {
    // "s" is a plain number without a Score child, so it sorts with the missing ones. "a" and "g"
    // tie at 10 and fall back to key order. "j" and "i" differ by one above 2^53; compared as
    // doubles they would tie and "i" would wrongly come first.
    const json board = json::parse(R"({
        "b": {"Score": "abc"}, "c": {"Name": "no score"}, "d": {"Score": true}, "e": {"Score": false},
        "f": {"Score": 5.5}, "g": {"Score": 10}, "a": {"Score": 10}, "h": {"Score": {"x": 1}},
        "i": {"Score": 9007199254740993}, "j": {"Score": 9007199254740992}, "k": {"Score": -3},
        "n": {"Score": null}, "s": 7})");
    // A limit of 0 means no limit: all 13 entries come back.
    sb::QuerySpec spec{"Score", 0};
    std::vector<std::string> order;
    for (const auto& [key, value] : sb::RunQuery(&board, spec)) order.push_back(key);
    // Missing/null first (ties by key), then false, true, numbers, texts, objects.
    EXPECT_EQ(order, (std::vector<std::string>{"c", "n", "s", "e", "d", "k", "f", "a", "g", "j", "i", "b", "h"}));
    // The limit keeps the end of the order, and the three kept entries still run in ascending
    // order.
    spec.limitToLast = 3;
    order.clear();
    for (const auto& [key, value] : sb::RunQuery(&board, spec)) order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"i", "b", "h"}));
}

TEST(BackendSnapshot, ChildrenInKeyOrderWithIntegerKeysFirst) {
    // Plain text order would put "10" before "9"; integer keys are compared as numbers and come
    // ahead of the text keys.
    engine::backend::DataSnapshot snap("board", json::parse(R"({"b":1,"10":2,"9":3,"a":{"x":4}})"));
    ASSERT_EQ(snap.childrenCount(), 4u);
    std::vector<std::string> keys;
    for (const auto& c : snap.children()) keys.push_back(c.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"9", "10", "a", "b"}));
    EXPECT_EQ(snap.child("a/x").value(), 4);
    EXPECT_FALSE(snap.child("zz").exists());
    EXPECT_EQ(engine::backend::DataSnapshot().rawJson(), "null");
}

TEST(BackendPushId, KeysAreUniqueAndSortByCreation) {
    int64_t now = 1700000000000;
    // The clock is captured by reference, so changing now in the loop changes the time the
    // generator reads.
    engine::backend::PushIdGenerator gen([&] { return now; });
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i) {
        if (i % 500 == 0) now += 1;    // most keys share a millisecond
        // With T as the start value, the clock has read T+1, T+2 and T+3 for 500 keys each. Here
        // it goes to T+4 and then back to T-6, so the last 500 keys must sort after earlier ones
        // despite an older time.
        if (i == 1500) now -= 10;      // a clock that steps back must not break the order
        keys.push_back(gen.Next());
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Needed besides the sort check, because is_sorted also accepts equal neighbours.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    for (const auto& k : keys) {
        EXPECT_EQ(k.size(), 20u);
        EXPECT_TRUE(DatabasePath::IsValidKey(k));
    }
    // A second generator, reading T+994, must produce a key after all the earlier ones, so order
    // across generators follows the clock.
    engine::backend::PushIdGenerator later([&] { return now + 1000; });
    EXPECT_GT(later.Next(), keys.back());
}

TEST(BackendToken, ForgedAlteredAndExpiredTokensFail) {
    sb::TokenSigner signer(std::string(32, 's'));
    const std::string token = signer.Issue("user1", 100, 200);
    std::string uid;
    EXPECT_EQ(signer.Verify(token, 150, &uid), sb::TokenCheck::Ok);
    EXPECT_EQ(uid, "user1");
    // The end time is exclusive: a token issued up to 200 is good at 150 and already expired at
    // 200.
    EXPECT_EQ(signer.Verify(token, 200, &uid), sb::TokenCheck::Expired);
    EXPECT_EQ(sb::TokenSigner(std::string(32, 'x')).Verify(token, 150, &uid), sb::TokenCheck::BadSignature);
    const std::string other = signer.Issue("user2", 100, 200);
    // Joins the part of user2's token before the dot to the rest of user1's. Both tokens are valid
    // at 150, so only the mismatch between the two parts can cause the refusal.
    const std::string spliced = other.substr(0, other.find('.')) + token.substr(token.find('.'));
    EXPECT_EQ(signer.Verify(spliced, 150, &uid), sb::TokenCheck::BadSignature);
    // Malformed input must give a result other than Ok; which one is left open.
    for (const char* bad : {"", ".", "abc", "a.b.c", "!!!.???"})
        EXPECT_NE(signer.Verify(bad, 150, &uid), sb::TokenCheck::Ok) << bad;
}

}  // namespace
