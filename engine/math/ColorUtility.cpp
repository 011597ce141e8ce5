/*
 * Converts between hex colour text and Color, passing through the byte channels of Color32 in both
 * directions, so text written from a colour carries its channels clamped and rounded to 8 bits.
 */
#include "engine/math/ColorUtility.h"

#include "engine/math/Color32.h"

namespace engine {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendByte(std::string& out, std::uint8_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // High digit first: 200 splits into 12 and 8 and gives C8.
    out.push_back(kDigits[v >> 4]);
    out.push_back(kDigits[v & 15]);
}

}  // namespace

bool ColorUtility::TryParseHtmlString(std::string_view text, Color& color) {
    // Set before the first check, so each early return leaves this value behind.
    color = Color::clear();
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    const std::size_t n = text.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    int digits[8];
    for (std::size_t i = 0; i < n; ++i) {
        digits[i] = HexDigit(text[i]);
        if (digits[i] < 0) return false;
    }
    // Alpha starts opaque and is overwritten only when the text has a fourth channel.
    std::uint8_t ch[4] = {0, 0, 0, 255};
    const bool shortForm = n <= 4;
    const std::size_t channels = shortForm ? n : n / 2;
    for (std::size_t c = 0; c < channels; ++c) {
        // Times 17 repeats a hex digit: A is 10, and 10 * 17 = 170 = 0xAA.
        ch[c] = shortForm ? static_cast<std::uint8_t>(digits[c] * 17)
                          : static_cast<std::uint8_t>(digits[2 * c] * 16 + digits[2 * c + 1]);
    }
    color = Color32(ch[0], ch[1], ch[2], ch[3]);
    return true;
}

std::string ColorUtility::ToHtmlStringRGB(Color color) {
    Color32 c(color);
    std::string out;
    out.reserve(6);
    AppendByte(out, c.r);
    AppendByte(out, c.g);
    AppendByte(out, c.b);
    return out;
}

std::string ColorUtility::ToHtmlStringRGBA(Color color) {
    Color32 c(color);
    std::string out = ToHtmlStringRGB(color);
    AppendByte(out, c.a);
    return out;
}

}  // namespace engine
