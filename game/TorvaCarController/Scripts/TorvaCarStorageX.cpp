/*
 * Stores booleans, 64-bit integers, vectors, colours and arrays in PlayerPrefs, which the code
 * uses through integers and strings. An array becomes a block of bytes with a type tag in front,
 * written as Base64 text; reading checks the tag and the length before unpacking. The conversion
 * steps share one cursor and one four-byte buffer, so Initialize() has to run before each block
 * and one block must be finished before the next begins. Absent or damaged arrays read as empty,
 * and the overloads with defaults step in only for absent keys.
 */
#include "game/TorvaCarController/Scripts/TorvaCarStorageX.h"

#include <bit>
#include <exception>
#include <optional>
#include <span>

#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/text/Utf8.h"
#include "game/Common/Util/Encryption.h"

using engine::PlayerPrefs;

namespace {

// Makes an owned string, because a string_view cannot be joined to text with + directly.
std::string Key(std::string_view k) {
    return std::string(k);
}

// Only reports. The stored value is left in place, and the caller decides what to return.
void LogCorrupt(std::string_view key) {
    engine::Log::Error("Corrupt preference file for " + Key(key));
}

// UTF-8 text as UTF-16 units, and back.
std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    for (char32_t c : engine::Utf8::Decode(text)) {
        if (c > 0xFFFF) {
            // Code points above 0xFFFF take two units. For 0x1F600 the remainder is 0xF600, whose
            // upper bits give 0xD83D and lower ten bits 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string FromUtf16(std::u16string_view units) {
    std::u32string cps;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        // A high half counts only when a low half follows at once; the two are joined and the
        // second is skipped. 0xD83D and 0xDE00 give 0x1F600 again.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cps.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            cps.push_back(0xFFFD);  // half a pair: only a damaged value cuts one
        } else {
            cps.push_back(u);
        }
    }
    return engine::Utf8::Encode(cps);
}

// A zero or negative size gives an empty list; a negative one cast to size_t would ask for a huge
// allocation.
template <class T>
std::vector<T> Filled(T value, int size) {
    return std::vector<T>(static_cast<size_t>(size > 0 ? size : 0), value);
}

}  // namespace

const char* TorvaCarStorageX::ArrayTypeName(ArrayType type) {
    switch (type) {
        case ArrayType::Float:
            return "Float";
        case ArrayType::Int32:
            return "Int32";
        case ArrayType::Bool:
            return "Bool";
        case ArrayType::String:
            return "String";
        case ArrayType::Vector2:
            return "Vector2";
        case ArrayType::Vector3:
            return "Vector3";
        case ArrayType::Quaternion:
            return "Quaternion";
        case ArrayType::Color:
            return "Color";
    }
    // Reached only by a value cast from a number that matches no enumerator.
    return "unknown";
}

// ---- scalars ----

bool TorvaCarStorageX::SetBool(std::string_view name, bool value) {
    // A failure to store is reported by the return value, so the exception does not reach the
    // caller.
    try {
        PlayerPrefs::SetInt(name, value ? 1 : 0);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Only a stored 1 reads as true; another number, such as 2, reads as false.
bool TorvaCarStorageX::GetBool(std::string_view name) {
    return PlayerPrefs::GetInt(name) == 1;
}

bool TorvaCarStorageX::GetBool(std::string_view name, bool defaultValue) {
    return PlayerPrefs::GetInt(name, defaultValue ? 1 : 0) == 1;
}

// Cuts the value into two 32-bit halves by bit pattern. 5000000000 becomes low 705032704 and high
// 1, and -2 becomes low -2 and high -1.
void TorvaCarStorageX::SplitLong(int64_t input, int32_t& lowBits, int32_t& highBits) {
    lowBits = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(input) & 0xFFFFFFFFu));
    highBits = static_cast<int32_t>(input >> 32);
}

// Writes two entries with suffixed names and none under the plain key, so HasKey() on the plain
// key does not find the number. Unlike SetBool(), it lets exceptions through.
void TorvaCarStorageX::SetLong(std::string_view key, int64_t value) {
    int32_t low = 0, high = 0;
    SplitLong(value, low, high);
    PlayerPrefs::SetInt(Key(key) + "_lowBits", low);
    PlayerPrefs::SetInt(Key(key) + "_highBits", high);
}

int64_t TorvaCarStorageX::GetLong(std::string_view key) {
    return GetLong(key, 0);
}

int64_t TorvaCarStorageX::GetLong(std::string_view key, int64_t defaultValue) {
    int32_t low = 0, high = 0;
    // The default is split the same way, so with both entries absent the halves join up to exactly
    // the default.
    SplitLong(defaultValue, low, high);
    low = PlayerPrefs::GetInt(Key(key) + "_lowBits", low);
    high = PlayerPrefs::GetInt(Key(key) + "_highBits", high);
    // The low half goes through uint32_t first. Widening a negative low half directly would fill
    // the upper 32 bits with ones and destroy the high half.
    uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
    return static_cast<int64_t>(bits);
}

// Single vectors, rotations and colours are saved as float arrays and carry the Float tag. They
// must be read with the matching single getter; GetVector2Array() would reject this value as the
// wrong type.
bool TorvaCarStorageX::SetVector2(std::string_view key, engine::Vector2 v) {
    return SetFloatArray(key, {v.x, v.y});
}
bool TorvaCarStorageX::SetVector3(std::string_view key, engine::Vector3 v) {
    return SetFloatArray(key, {v.x, v.y, v.z});
}
bool TorvaCarStorageX::SetQuaternion(std::string_view key, engine::Quaternion q) {
    return SetFloatArray(key, {q.x, q.y, q.z, q.w});
}
bool TorvaCarStorageX::SetColor(std::string_view key, engine::Color c) {
    return SetFloatArray(key, {c.r, c.g, c.b, c.a});
}

engine::Vector2 TorvaCarStorageX::GetVector2(std::string_view key) {
    std::vector<float> f = GetFloatArray(key);
    // An absent or damaged value arrives here as an empty list, so the size check covers those
    // cases as well as a list that is too short. Extra numbers are ignored.
    if (f.size() < 2) return engine::Vector2::zero();
    return {f[0], f[1]};
}
engine::Vector2 TorvaCarStorageX::GetVector2(std::string_view key, engine::Vector2 defaultValue) {
    // The default is for an absent key only. A value that is present but damaged gives the zero
    // vector.
    return PlayerPrefs::HasKey(key) ? GetVector2(key) : defaultValue;
}
engine::Vector3 TorvaCarStorageX::GetVector3(std::string_view key) {
    std::vector<float> f = GetFloatArray(key);
    if (f.size() < 3) return engine::Vector3::zero();
    return {f[0], f[1], f[2]};
}
engine::Vector3 TorvaCarStorageX::GetVector3(std::string_view key, engine::Vector3 defaultValue) {
    return PlayerPrefs::HasKey(key) ? GetVector3(key) : defaultValue;
}
engine::Quaternion TorvaCarStorageX::GetQuaternion(std::string_view key) {
    std::vector<float> f = GetFloatArray(key);
    // The fallback is the identity, as four zeros would not be a valid rotation.
    if (f.size() < 4) return engine::Quaternion::identity();
    return {f[0], f[1], f[2], f[3]};
}
engine::Quaternion TorvaCarStorageX::GetQuaternion(std::string_view key, engine::Quaternion defaultValue) {
    return PlayerPrefs::HasKey(key) ? GetQuaternion(key) : defaultValue;
}
engine::Color TorvaCarStorageX::GetColor(std::string_view key) {
    std::vector<float> f = GetFloatArray(key);
    if (f.size() < 4) return engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    return {f[0], f[1], f[2], f[3]};
}
engine::Color TorvaCarStorageX::GetColor(std::string_view key, engine::Color defaultValue) {
    return PlayerPrefs::HasKey(key) ? GetColor(key) : defaultValue;
}

// ---- inner steps ----

void TorvaCarStorageX::Initialize() {
    // With both offsets at 0, bytes are copied in the order they have in the block.
    endianDiff1 = 0;
    endianDiff2 = 0;
    if (byteBlock.size() != 4) byteBlock.assign(4, 0);
    // Byte 0 belongs to the type tag, so the data starts at 1.
    idx = 1;
}

// Base64 turns arbitrary bytes into plain text that a string preference can hold. An exception
// while encoding or storing becomes false.
bool TorvaCarStorageX::SaveBytes(std::string_view key, const std::vector<uint8_t>& bytes) {
    try {
        PlayerPrefs::SetString(
            key, XQ::Encryption::ToBase64(std::span<const uint8_t>(bytes.data(), bytes.size())));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Puts the lowest byte first by shifting, which does not depend on the machine: 258 becomes 2, 1,
// 0, 0.
void TorvaCarStorageX::ConvertInt32ToBytes(int32_t i, std::vector<uint8_t>& bytes) {
    uint32_t u = static_cast<uint32_t>(i);
    for (int k = 0; k < 4; ++k) byteBlock[static_cast<size_t>(k)] = static_cast<uint8_t>(u >> (8 * k));
    ConvertTo4Bytes(bytes);
}

void TorvaCarStorageX::ConvertFloatToBytes(float f, std::vector<uint8_t>& bytes) {
    // Keeps the exact bit pattern, so no precision is lost: 1.0 is 0x3F800000 and is stored as 00
    // 00 80 3F.
    ConvertInt32ToBytes(std::bit_cast<int32_t>(f), bytes);
}

// Reads at the shared cursor and moves it on by four, so successive calls return successive
// numbers.
int32_t TorvaCarStorageX::ConvertBytesToInt32(const std::vector<uint8_t>& bytes) {
    ConvertFrom4Bytes(bytes);
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(byteBlock[static_cast<size_t>(k)]) << (8 * k);
    return static_cast<int32_t>(u);
}

float TorvaCarStorageX::ConvertBytesToFloat(const std::vector<uint8_t>& bytes) {
    return std::bit_cast<float>(ConvertBytesToInt32(bytes));
}

// Components are written little-endian whatever the machine's order: the byte-order offsets
// stay 0 and the bytes go across in order.
void TorvaCarStorageX::ConvertTo4Bytes(std::vector<uint8_t>& bytes) {
    // There is no bounds check: the caller must have sized the block so that four bytes remain
    // from idx.
    for (int k = 0; k < 4; ++k) bytes[static_cast<size_t>(idx + k)] = byteBlock[static_cast<size_t>(k)];
    idx += 4;
}

void TorvaCarStorageX::ConvertFrom4Bytes(const std::vector<uint8_t>& bytes) {
    for (int k = 0; k < 4; ++k) byteBlock[static_cast<size_t>(k)] = bytes[static_cast<size_t>(idx + k)];
    idx += 4;
}

// On failure out is left untouched and the fault is already logged, so callers just return.
bool TorvaCarStorageX::Decode(std::string_view key, std::string_view text, std::vector<uint8_t>& out) {
    std::optional<XQ::Bytes> bytes = XQ::Encryption::FromBase64(text);
    if (!bytes) {
        LogCorrupt(key);
        return false;
    }
    out.assign(bytes->begin(), bytes->end());
    return true;
}

template <class T, class Converter>
bool TorvaCarStorageX::SetValue(std::string_view key, const std::vector<T>& array, ArrayType arrayType,
                                int vectorNumber, Converter convert) {
    // Four bytes for each component and one for the tag: two Vector3 values need 3 * 2 * 4 + 1 =
    // 25 bytes. An empty array still stores its tag.
    std::vector<uint8_t> bytes(static_cast<size_t>(vectorNumber) * array.size() * 4 + 1);
    bytes[0] = static_cast<uint8_t>(arrayType);
    Initialize();
    // The converter has to write exactly vectorNumber components for an element, or the cursor and
    // the block size no longer agree.
    for (size_t i = 0; i < array.size(); ++i) convert(array, bytes, i);
    return SaveBytes(key, bytes);
}

template <class T, class Converter>
void TorvaCarStorageX::GetValue(std::string_view key, std::vector<T>& list, ArrayType arrayType,
                                int vectorNumber, Converter convert) {
    // An absent key leaves the list as the caller passed it and logs nothing, since it is no
    // fault.
    if (!PlayerPrefs::HasKey(key)) return;
    std::vector<uint8_t> bytes;
    if (!Decode(key, PlayerPrefs::GetString(key), bytes)) return;
    const long long length = static_cast<long long>(bytes.size());
    const long long element = 4LL * vectorNumber;
    // What follows the tag must divide into whole elements. For Vector3, 25 bytes hold two
    // elements, while 26 mark a damaged value. This also guarantees that the unchecked reads below
    // stay inside the block.
    if (length < 1 || (length - 1) % element != 0) {
        LogCorrupt(key);
        return;
    }
    // The length alone cannot tell types apart: 25 bytes could equally be six floats.
    if (bytes[0] != static_cast<uint8_t>(arrayType)) {
        engine::Log::Error(Key(key) + " is not a " + ArrayTypeName(arrayType) + " array");
        return;
    }
    Initialize();
    long long count = (length - 1) / element;
    list.reserve(static_cast<size_t>(count));
    for (long long i = 0; i < count; ++i) convert(list, bytes);
}

// ---- arrays: writing ----

bool TorvaCarStorageX::SetIntArray(std::string_view key, const std::vector<int32_t>& a) {
    return SetValue(key, a, ArrayType::Int32, 1,
                    [](const auto& arr, auto& b, size_t i) { ConvertInt32ToBytes(arr[i], b); });
}

bool TorvaCarStorageX::SetFloatArray(std::string_view key, const std::vector<float>& a) {
    return SetValue(key, a, ArrayType::Float, 1,
                    [](const auto& arr, auto& b, size_t i) { ConvertFloatToBytes(arr[i], b); });
}

bool TorvaCarStorageX::SetVector2Array(std::string_view key, const std::vector<engine::Vector2>& a) {
    // The order of components here has to match the order in GetVector2Array(), because nothing in
    // the block names them.
    return SetValue(key, a, ArrayType::Vector2, 2, [](const auto& arr, auto& b, size_t i) {
        ConvertFloatToBytes(arr[i].x, b);
        ConvertFloatToBytes(arr[i].y, b);
    });
}

bool TorvaCarStorageX::SetVector3Array(std::string_view key, const std::vector<engine::Vector3>& a) {
    return SetValue(key, a, ArrayType::Vector3, 3, [](const auto& arr, auto& b, size_t i) {
        ConvertFloatToBytes(arr[i].x, b);
        ConvertFloatToBytes(arr[i].y, b);
        ConvertFloatToBytes(arr[i].z, b);
    });
}

bool TorvaCarStorageX::SetQuaternionArray(std::string_view key, const std::vector<engine::Quaternion>& a) {
    return SetValue(key, a, ArrayType::Quaternion, 4, [](const auto& arr, auto& b, size_t i) {
        ConvertFloatToBytes(arr[i].x, b);
        ConvertFloatToBytes(arr[i].y, b);
        ConvertFloatToBytes(arr[i].z, b);
        ConvertFloatToBytes(arr[i].w, b);
    });
}

bool TorvaCarStorageX::SetColorArray(std::string_view key, const std::vector<engine::Color>& a) {
    return SetValue(key, a, ArrayType::Color, 4, [](const auto& arr, auto& b, size_t i) {
        ConvertFloatToBytes(arr[i].r, b);
        ConvertFloatToBytes(arr[i].g, b);
        ConvertFloatToBytes(arr[i].b, b);
        ConvertFloatToBytes(arr[i].a, b);
    });
}

bool TorvaCarStorageX::SetBoolArray(std::string_view key, const std::vector<bool>& boolArray) {
    // One tag byte, four bytes of count, then eight flags to a byte, rounded up. Ten flags need 2
    // + 5 = 7 bytes.
    std::vector<uint8_t> bytes((boolArray.size() + 7) / 8 + 5, 0);
    bytes[0] = static_cast<uint8_t>(ArrayType::Bool);
    for (size_t i = 0; i < boolArray.size(); ++i)
        if (boolArray[i]) bytes[5 + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    Initialize();
    // The exact count is stored because the last byte may be partly unused. The cursor stands at
    // 1, so it lands in bytes 1 to 4, just before the flags.
    ConvertInt32ToBytes(static_cast<int32_t>(boolArray.size()), bytes);
    return SaveBytes(key, bytes);
}

// Saves the tag and one length byte per text as Base64, then "|" and the texts run together. For
// "ab" and "c" the bytes are the tag, 2 and 1, and the part after the bar is "abc".
bool TorvaCarStorageX::SetStringArray(std::string_view key, const std::vector<std::string>& stringArray) {
    std::vector<uint8_t> bytes(stringArray.size() + 1);
    bytes[0] = static_cast<uint8_t>(ArrayType::String);
    Initialize();
    std::string joined;
    for (const std::string& s : stringArray) {
        // Lengths are counted in UTF-16 units, not in the bytes of the UTF-8 text: a character
        // above 0xFFFF counts as 2 although it takes four bytes.
        size_t units = ToUtf16(s).size();
        // A length has to fit one byte. Returning here, before anything is stored, keeps the
        // previous value of the key.
        if (units >= 256) {
            engine::Log::Error("Strings cannot be longer than 255 characters when setting " + Key(key));
            return false;
        }
        bytes[static_cast<size_t>(idx++)] = static_cast<uint8_t>(units);
        joined += s;
    }
    try {
        // "|" is not in the Base64 alphabet, so the first one in the value is the separator even
        // when the texts contain more.
        PlayerPrefs::SetString(
            key,
            XQ::Encryption::ToBase64(std::span<const uint8_t>(bytes.data(), bytes.size())) + "|" + joined);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// ---- arrays: reading ----

std::vector<int32_t> TorvaCarStorageX::GetIntArray(std::string_view key) {
    std::vector<int32_t> list;
    GetValue(key, list, ArrayType::Int32, 1,
             [](auto& l, const auto& b) { l.push_back(ConvertBytesToInt32(b)); });
    return list;
}

std::vector<float> TorvaCarStorageX::GetFloatArray(std::string_view key) {
    std::vector<float> list;
    GetValue(key, list, ArrayType::Float, 1,
             [](auto& l, const auto& b) { l.push_back(ConvertBytesToFloat(b)); });
    return list;
}

std::vector<engine::Vector2> TorvaCarStorageX::GetVector2Array(std::string_view key) {
    std::vector<engine::Vector2> list;
    GetValue(key, list, ArrayType::Vector2, 2, [](auto& l, const auto& b) {
        // Read into named variables because the order in which function arguments are evaluated is
        // not fixed; reading inside the call could swap x and y.
        float x = ConvertBytesToFloat(b);
        float y = ConvertBytesToFloat(b);
        l.emplace_back(x, y);
    });
    return list;
}

std::vector<engine::Vector3> TorvaCarStorageX::GetVector3Array(std::string_view key) {
    std::vector<engine::Vector3> list;
    GetValue(key, list, ArrayType::Vector3, 3, [](auto& l, const auto& b) {
        float x = ConvertBytesToFloat(b);
        float y = ConvertBytesToFloat(b);
        float z = ConvertBytesToFloat(b);
        l.emplace_back(x, y, z);
    });
    return list;
}

std::vector<engine::Quaternion> TorvaCarStorageX::GetQuaternionArray(std::string_view key) {
    std::vector<engine::Quaternion> list;
    GetValue(key, list, ArrayType::Quaternion, 4, [](auto& l, const auto& b) {
        float x = ConvertBytesToFloat(b);
        float y = ConvertBytesToFloat(b);
        float z = ConvertBytesToFloat(b);
        float w = ConvertBytesToFloat(b);
        l.emplace_back(x, y, z, w);
    });
    return list;
}

std::vector<engine::Color> TorvaCarStorageX::GetColorArray(std::string_view key) {
    std::vector<engine::Color> list;
    GetValue(key, list, ArrayType::Color, 4, [](auto& l, const auto& b) {
        float r = ConvertBytesToFloat(b);
        float g = ConvertBytesToFloat(b);
        // Named bl because b is already the byte block.
        float bl = ConvertBytesToFloat(b);
        float a = ConvertBytesToFloat(b);
        l.emplace_back(r, g, bl, a);
    });
    return list;
}

std::vector<bool> TorvaCarStorageX::GetBoolArray(std::string_view key) {
    // Handled apart from GetValue(), since packed flags do not divide into four-byte elements.
    if (!PlayerPrefs::HasKey(key)) return {};
    std::vector<uint8_t> bytes;
    if (!Decode(key, PlayerPrefs::GetString(key), bytes)) return {};
    // The tag and the count take five bytes, so a shorter block cannot be read at all. Exactly
    // five is valid and means no flags.
    if (bytes.size() < 5) {
        LogCorrupt(key);
        return {};
    }
    if (bytes[0] != static_cast<uint8_t>(ArrayType::Bool)) {
        engine::Log::Error(Key(key) + " is not a boolean array");
        return {};
    }
    Initialize();
    int32_t count = ConvertBytesToInt32(bytes);
    // The count comes from storage: one that the bits present cannot hold (or a negative one)
    // marks a damaged value, never a reason to allocate.
    long long bits = 8LL * static_cast<long long>(bytes.size() - 5);
    // Seven bytes leave room for 16 flags, so a count of 10 passes and one of 17 is refused.
    if (count < 0 || count > bits) {
        LogCorrupt(key);
        return {};
    }
    std::vector<bool> out(static_cast<size_t>(count));
    for (size_t i = 0; i < out.size(); ++i) out[i] = (bytes[5 + i / 8] >> (i % 8)) & 1u;
    return out;
}

std::vector<std::string> TorvaCarStorageX::GetStringArray(std::string_view key) {
    if (!PlayerPrefs::HasKey(key)) return {};
    std::string complete = PlayerPrefs::GetString(key);
    size_t p = complete.find('|');
    // A block has at least the tag byte, and even one byte takes four Base64 characters with
    // padding, so a bar before position 4 means a damaged value.
    if (p == std::string::npos || p < 4) {
        LogCorrupt(key);
        return {};
    }
    std::vector<uint8_t> bytes;
    if (!Decode(key, std::string_view(complete).substr(0, p), bytes)) return {};
    if (bytes.empty() || bytes[0] != static_cast<uint8_t>(ArrayType::String)) {
        engine::Log::Error(Key(key) + " is not a string array");
        return {};
    }
    Initialize();
    size_t n = bytes.size() - 1;
    // The tag alone is a saved empty array, not a fault.
    if (n == 0) return {};
    // Converted before cutting, because the stored lengths count UTF-16 units and not UTF-8 bytes.
    std::u16string rest = ToUtf16(std::string_view(complete).substr(p + 1));
    std::vector<std::string> out;
    out.reserve(n);
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t len = bytes[static_cast<size_t>(idx++)];
        // If the lengths ask for more text than there is, the texts cut so far are dropped too and
        // the result is empty.
        if (at + len > rest.size()) {
            LogCorrupt(key);
            return {};
        }
        // With lengths 2 and 1 and the text "abc", the first pass takes "ab" from 0 and the second
        // takes "c" from 2.
        out.push_back(FromUtf16(std::u16string_view(rest).substr(at, len)));
        at += len;
    }
    return out;
}

// ---- arrays with defaults ----

std::vector<int32_t> TorvaCarStorageX::GetIntArray(std::string_view key, int32_t defaultValue,
                                                   int defaultSize) {
    // As in the other overloads with defaults, a key that exists but cannot be read gives an empty
    // list, not the defaults.
    return PlayerPrefs::HasKey(key) ? GetIntArray(key) : Filled(defaultValue, defaultSize);
}
std::vector<float> TorvaCarStorageX::GetFloatArray(std::string_view key, float defaultValue,
                                                   int defaultSize) {
    return PlayerPrefs::HasKey(key) ? GetFloatArray(key) : Filled(defaultValue, defaultSize);
}
std::vector<engine::Vector2> TorvaCarStorageX::GetVector2Array(std::string_view key,
                                                               engine::Vector2 defaultValue,
                                                               int defaultSize) {
    return PlayerPrefs::HasKey(key) ? GetVector2Array(key) : Filled(defaultValue, defaultSize);
}
std::vector<engine::Vector3> TorvaCarStorageX::GetVector3Array(std::string_view key,
                                                               engine::Vector3 defaultValue,
                                                               int defaultSize) {
    return PlayerPrefs::HasKey(key) ? GetVector3Array(key) : Filled(defaultValue, defaultSize);
}
std::vector<engine::Quaternion> TorvaCarStorageX::GetQuaternionArray(std::string_view key,
                                                                     engine::Quaternion defaultValue,
                                                                     int defaultSize) {
    return PlayerPrefs::HasKey(key) ? GetQuaternionArray(key) : Filled(defaultValue, defaultSize);
}
std::vector<engine::Color> TorvaCarStorageX::GetColorArray(std::string_view key, engine::Color defaultValue,
                                                           int defaultSize) {
    return PlayerPrefs::HasKey(key) ? GetColorArray(key) : Filled(defaultValue, defaultSize);
}
std::vector<bool> TorvaCarStorageX::GetBoolArray(std::string_view key, bool defaultValue, int defaultSize) {
    if (PlayerPrefs::HasKey(key)) return GetBoolArray(key);
    return std::vector<bool>(static_cast<size_t>(defaultSize > 0 ? defaultSize : 0), defaultValue);
}
std::vector<std::string> TorvaCarStorageX::GetStringArray(std::string_view key,
                                                          const std::string& defaultValue, int defaultSize) {
    return PlayerPrefs::HasKey(key) ? GetStringArray(key) : Filled(defaultValue, defaultSize);
}

// A diagnostic aid that logs the type found in the tag. Absent keys and text that does not decode
// are passed over in silence. A value saved by SetVector3() is shown as Float, since that is how
// it is stored.
void TorvaCarStorageX::ShowArrayType(std::string_view key) {
    if (!PlayerPrefs::HasKey(key)) return;
    std::string text = PlayerPrefs::GetString(key);
    // A text array keeps its texts after "|": only the packed part before it is decoded.
    if (size_t p = text.find('|'); p != std::string::npos) text.resize(p);
    std::optional<XQ::Bytes> bytes = XQ::Encryption::FromBase64(text);
    if (!bytes || bytes->empty()) return;
    uint8_t kind = (*bytes)[0];
    // The tag is checked before the cast, so a number above 7 is shown as unknown.
    const char* name = kind <= 7 ? ArrayTypeName(static_cast<ArrayType>(kind)) : "unknown";
    engine::Log::Info(Key(key) + " is a " + name + " array");
}
