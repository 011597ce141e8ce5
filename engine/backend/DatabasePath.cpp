/*
 * Turns a path string into a list of checked keys and back. Parse cuts at slashes and passes each
 * piece to IsValidKey, which ends with the UTF-8 check; the first failure stops the work and
 * leaves its reason in the optional why. On success why is left untouched.
 */
#include "engine/backend/DatabasePath.h"

namespace engine::backend {

// Decodes each sequence to its code point, then checks the range. E2 82 AC starts with 2, becomes
// 0x82 after the second byte and 0x20AC after the third, which a three-byte form may hold.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end of the text before its bytes are read.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Each length has a lowest value it may encode. C0 AF decodes to 0x2F, a slash, and is
        // refused because that fits in one byte.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

namespace {
void SetWhy(std::string* why, const char* text) {
    if (why) *why = text;
}
}  // namespace

bool DatabasePath::IsValidKey(std::string_view key, std::string* why) {
    if (key.empty()) return SetWhy(why, "empty key"), false;
    if (key.size() > kMaxKeyBytes) return SetWhy(why, "key too long"), false;
    if (key == "." || key == "..") return SetWhy(why, "relative key"), false;
    for (char ch : key) {
        // Bytes from 0x80 up would be negative where char is signed and would look like control
        // characters without this cast.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return SetWhy(why, "control character in key"), false;
        switch (ch) {
            case '.':
            case '#':
            case '$':
            case '[':
            case ']':
            case '/':
                return SetWhy(why, "key holds one of . # $ [ ] /"), false;
            default:
                break;
        }
    }
    if (!IsValidUtf8(key)) return SetWhy(why, "key is not valid UTF-8"), false;
    return true;
}

std::optional<std::vector<std::string>> DatabasePath::Parse(std::string_view path, std::string* why) {
    // One slash is dropped at each end: "/a/b/" gives a and b, but "//a" still starts with an
    // empty key and is refused.
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::vector<std::string> keys;
    if (path.empty()) return keys;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string_view key =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!IsValidKey(key, why)) return std::nullopt;
        keys.emplace_back(key);
        // Tested after adding, so 32 keys pass and the 33rd fails.
        if (keys.size() > kMaxDepth) {
            SetWhy(why, "path too deep");
            return std::nullopt;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return keys;
}

// The root, an empty list, gives an empty string, and no leading slash is added.
std::string DatabasePath::Join(const std::vector<std::string>& keys) {
    std::string out;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i) out += '/';
        out += keys[i];
    }
    return out;
}

}  // namespace engine::backend
