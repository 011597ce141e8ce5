/*
 * Converts colours to hexadecimal text and back. Writing clamps and rounds each float channel
 * before splitting it into two digits; reading checks the whole text against HexRegex first, so
 * the digit helpers can assume valid input.
 */
#include "game/Common/Extensions/ColorExtensions.h"

#include <cmath>
#include <regex>

namespace XQ {

namespace {
int Channel(float v) {
    // The negated test also catches NaN, for which every comparison is false; converting NaN to
    // int would be undefined.
    if (!(v > 0.0f)) v = 0.0f;  // NaN too
    if (v > 1.0f) v = 1.0f;
    return static_cast<int>(std::nearbyint(v * 255.0f));  // default rounding: halves to even
}
int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
uint8_t Pair(std::string_view s, size_t i) {
    return static_cast<uint8_t>(Digit(s[i]) * 16 + Digit(s[i + 1]));
}
// Repeats one digit as two, since d * 16 + d is d * 17: "A" gives 170, the same as "AA".
uint8_t Doubled(std::string_view s, size_t i) {
    return static_cast<uint8_t>(Digit(s[i]) * 17);
}
}  // namespace

std::string ColorExtensions::ToHex(const engine::Color& color) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (float v : {color.r, color.g, color.b, color.a}) {
        int c = Channel(v);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool ColorExtensions::HexToColor(std::string_view hex, engine::Color32& color) {
    static const std::regex pattern(HexRegex);
    // Cleared before the match, so a failed parse leaves zeros rather than the caller's old value.
    color = engine::Color32(0, 0, 0, 0);
    if (!std::regex_match(hex.begin(), hex.end(), pattern)) return false;
    // A match guarantees at least three digits, so front() is valid here.
    std::string_view s = hex.substr(hex.front() == '#' ? 1 : 0);
    switch (s.size()) {
        case 8:
            color = {Pair(s, 0), Pair(s, 2), Pair(s, 4), Pair(s, 6)};
            break;
        case 6:
            color = {Pair(s, 0), Pair(s, 2), Pair(s, 4), 255};
            break;
        case 4:
            color = {Doubled(s, 0), Doubled(s, 1), Doubled(s, 2), Doubled(s, 3)};
            break;
        default:
            color = {Doubled(s, 0), Doubled(s, 1), Doubled(s, 2), 255};
            break;  // 3 or 7
    }
    return true;
}

}  // namespace XQ
