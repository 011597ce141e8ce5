/*
 * Checks how typed values and arrays are packed into PlayerPrefs and read back. The tests write
 * through S and then compare either the raw bytes, unpacked by Stored, or what the matching getter
 * returns. The damage test goes the other way: it puts hand-built text straight into the
 * preference and lets a getter fail on it. A packed block is Base64 whose first byte gives the
 * kind of array, and a text array adds '|' and its characters after the block.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "PeripheryWorld.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "game/Common/Util/Encryption.h"
#include "game/TorvaCarController/Scripts/TorvaCarStorageX.h"

using engine::PlayerPrefs;
using S = TorvaCarStorageX;

namespace {

class StorageX : public periphery::World {};

// Cuts at the first '|' because text arrays carry plain characters after it; Base64 never uses
// that sign, so the cut cannot fall inside the block. Text that does not decode gives an empty
// vector.
std::vector<uint8_t> Stored(const std::string& key) {
    std::string text = PlayerPrefs::GetString(key);
    if (auto p = text.find('|'); p != std::string::npos) text.resize(p);
    auto bytes = XQ::Encryption::FromBase64(text);
    return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
}

std::string B64(const std::vector<uint8_t>& b) {
    return XQ::Encryption::ToBase64(b);
}

}  // namespace

// The packed forms, byte for byte.
TEST_F(StorageX, PackedFormsAreByteExact) {
    struct Case {
        const char* what;
        std::function<bool()> write;
        std::vector<uint8_t> bytes;
    };
    // After the kind byte, ints and floats take four bytes each, lowest byte first. {1, 256} is
    // therefore 01, then 01 00 00 00, then 00 01 00 00.
    const std::vector<Case> cases = {
        {"int array",
         [] {
             return S::SetIntArray("k", {1, 256});
         },
         {0x01, 0x01, 0, 0, 0, 0x00, 0x01, 0, 0}},
        {"int array, negative", [] { return S::SetIntArray("k", {-2}); }, {0x01, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"empty float array", [] { return S::SetFloatArray("k", {}); }, {0x00}},
        {"float array",
         [] {
             return S::SetFloatArray("k", {1.0f, -2.5f});
         },
         {0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0}},
        {"vector2 (as floats)",
         [] {
             // A single vector is stored under the float kind 0x00, while an array of vectors has
             // its own kind, 0x04.
             return S::SetVector2("k", {1.0f, 0.0f});
         },
         {0x00, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0}},
        {"vector2 array",
         [] {
             return S::SetVector2Array("k", {{0.5f, 2.0f}});
         },
         {0x04, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x40}},
        {"colour array",
         [] {
             return S::SetColorArray("k", {{0, 0, 0, 1}});
         },
         {0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
        {"bool array of 9",
         [] {
             // The count 9 takes four bytes, then the flags fill each byte from its lowest bit.
             // Indexes 0, 2 and 7 give 1 + 4 + 128 = 0x85, and index 8 opens a second byte as
             // 0x01.
             return S::SetBoolArray("k", {true, false, true, false, false, false, false, true, true});
         },
         {0x02, 0x09, 0, 0, 0, 0x85, 0x01}},
        {"empty bool array", [] { return S::SetBoolArray("k", {}); }, {0x02, 0, 0, 0, 0}},
        {"text array",
         [] {
             return S::SetStringArray("k", {"xy", "", "z"});
         },
         {0x03, 0x02, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a write that stored nothing could be compared with the previous case's
        // bytes.
        PlayerPrefs::DeleteAll();
        ASSERT_TRUE(c.write());
        EXPECT_EQ(Stored("k"), c.bytes);
    }
    // The text array keeps its texts after the packed lengths.
    S::SetStringArray("k", {"xy", "", "z"});
    // The texts are joined with no separator, so only the lengths 2, 0 and 1 can split "xyz" back
    // into "xy", "" and "z".
    EXPECT_EQ(PlayerPrefs::GetString("k"), B64({0x03, 0x02, 0x00, 0x01}) + "|xyz");
}

TEST_F(StorageX, ValuesReadBackAsWritten) {
    // A long is kept as two 32-bit ints; -1 has every bit set, so each half also reads as -1.
    S::SetLong("big", -1);
    EXPECT_EQ(PlayerPrefs::GetInt("big_lowBits"), -1);
    EXPECT_EQ(PlayerPrefs::GetInt("big_highBits"), -1);
    EXPECT_EQ(S::GetLong("big"), -1);
    S::SetLong("big", 0x123456789ABCLL);
    EXPECT_EQ(S::GetLong("big"), 0x123456789ABCLL);
    // The default needs more than 32 bits, which shows that it comes back whole.
    EXPECT_EQ(S::GetLong("none", 0x700000005LL), 0x700000005LL);

    EXPECT_TRUE(S::SetBool("b", true));
    EXPECT_TRUE(S::GetBool("b"));
    EXPECT_FALSE(S::GetBool("missing"));
    EXPECT_TRUE(S::GetBool("missing", true));

    S::SetQuaternion("q", {0.1f, 0.2f, 0.3f, 0.9f});
    engine::Quaternion q = S::GetQuaternion("q");
    EXPECT_FLOAT_EQ(q.w, 0.9f);
    EXPECT_EQ(S::GetQuaternion("missing").w, 1.0f);
    EXPECT_EQ(S::GetColor("missing", engine::Color::red()).r, 1.0f);

    // Eleven flags leave five spare bits in the second byte, so the stored count is what tells the
    // getter where to stop.
    std::vector<bool> bits = {true, false, true, true, false, false, false, false, true, false, true};
    S::SetBoolArray("bits", bits);
    EXPECT_EQ(S::GetBoolArray("bits"), bits);

    // Texts count UTF-16 units: Arabic letters are one unit each, a face outside the basic
    // plane two.
    std::vector<std::string> texts = {"مرحبا", "", "a😀b", "z"};
    ASSERT_TRUE(S::SetStringArray("texts", texts));
    // "a😀b" counts 1 + 2 + 1 = 4 units, though it is six bytes long in UTF-8.
    EXPECT_EQ(Stored("texts"), (std::vector<uint8_t>{0x03, 5, 0, 4, 1}));
    EXPECT_EQ(S::GetStringArray("texts"), texts);

    // The third argument is the length of the array built from the default; without it a missing
    // key reads as empty.
    EXPECT_EQ(S::GetIntArray("missing", 7, 3), (std::vector<int32_t>{7, 7, 7}));
    EXPECT_TRUE(S::GetIntArray("missing").empty());
}

// Each length is packed into one byte, so 255 is the largest that fits. One text that is too long
// refuses the whole array: "short" is not stored either.
TEST_F(StorageX, TextsLongerThan255UnitsAreRefused) {
    engine::LogCapture log;
    EXPECT_TRUE(S::SetStringArray("ok", {std::string(255, 'a')}));
    EXPECT_EQ(S::GetStringArray("ok").at(0).size(), 255u);
    EXPECT_FALSE(S::SetStringArray("long", {"short", std::string(256, 'a')}));
    EXPECT_FALSE(PlayerPrefs::HasKey("long"));
    EXPECT_TRUE(log.Contains("Strings cannot be longer than 255 characters when setting long"));
}

// Damaged or mistyped values log one line and read as empty; nothing throws or allocates
// what a damaged count claims.
TEST_F(StorageX, CorruptedValuesFailCleanly) {
    struct Case {
        const char* what;
        std::string stored;
        // Returns only the size, so getters of different element types fit one table.
        std::function<size_t()> read;
        const char* line;
    };
    // The expected line depends on which check fails first. Two ints are 8 bytes, a whole Vector2,
    // so only the kind is wrong; three ints are 12 bytes, not a multiple of 8, and are reported as
    // corrupt before the kind matters. The lengths 2 and 9 claim 11 characters where "abc" has 3.
    const std::vector<Case> cases = {
        {"not Base64", "%%%not*base64%%%", [] { return S::GetIntArray("k").size(); },
         "Corrupt preference file for k"},
        {"empty block", "", [] { return S::GetFloatArray("k").size(); }, "Corrupt preference file for k"},
        {"int array read as Vector2", B64({0x01, 1, 0, 0, 0, 2, 0, 0, 0}),
         [] { return S::GetVector2Array("k").size(); }, "k is not a Vector2 array"},
        {"three ints read as Vector2", B64({0x01, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}),
         [] { return S::GetVector2Array("k").size(); }, "Corrupt preference file for k"},
        {"int array read as floats", B64({0x01, 1, 0, 0, 0}), [] { return S::GetFloatArray("k").size(); },
         "k is not a Float array"},
        {"bool block too short", B64({0x02, 1, 0}), [] { return S::GetBoolArray("k").size(); },
         "Corrupt preference file for k"},
        {"bool count beyond its bits", B64({0x02, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}),
         [] { return S::GetBoolArray("k").size(); }, "Corrupt preference file for k"},
        {"negative bool count", B64({0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
         [] { return S::GetBoolArray("k").size(); }, "Corrupt preference file for k"},
        {"float array read as bools", B64({0x00, 0, 0, 0, 0}), [] { return S::GetBoolArray("k").size(); },
         "k is not a boolean array"},
        {"texts without separator", B64({0x03, 1}) + "a", [] { return S::GetStringArray("k").size(); },
         "Corrupt preference file for k"},
        {"text length past the end", B64({0x03, 2, 9}) + "|abc", [] { return S::GetStringArray("k").size(); },
         "Corrupt preference file for k"},
        {"texts of another kind", B64({0x01, 2}) + "|ab", [] { return S::GetStringArray("k").size(); },
         "k is not a string array"},
        {"texts with a damaged block", "@@@@|ab", [] { return S::GetStringArray("k").size(); },
         "Corrupt preference file for k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps earlier errors out of the count of exactly one.
        engine::LogCapture log;
        PlayerPrefs::SetString("k", c.stored);
        EXPECT_EQ(c.read(), 0u);
        EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, c.line), 1);
    }
    // Vectors fall back to their neutral values.
    S::SetFloatArray("two", {1.0f, 2.0f});
    // Two floats are too few for a Vector3, so x is the neutral 0 and not the stored 1.
    EXPECT_EQ(S::GetVector3("two").x, 0.0f);
    EXPECT_EQ(S::GetVector2("two").y, 2.0f);
}

TEST_F(StorageX, ShowArrayTypeNamesTheKind) {
    engine::LogCapture log;
    S::SetVector3Array("v3", {{1, 2, 3}});
    S::SetStringArray("t", {"a"});
    S::ShowArrayType("v3");
    S::ShowArrayType("t");
    S::ShowArrayType("missing");
    EXPECT_TRUE(log.Contains("v3 is a Vector3 array"));
    EXPECT_TRUE(log.Contains("t is a String array"));
    // One line for each of the two stored keys; the missing key adds none at this level.
    EXPECT_EQ(log.Count(engine::LogLevel::Info), 2);
}
