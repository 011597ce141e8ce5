#pragma once
// Colours as hexadecimal text (the garage stores paint as RRGGBBAA).
#include <string>
#include <string_view>

#include "engine/math/Color.h"
#include "engine/math/Color32.h"

namespace XQ {

class ColorExtensions {
public:
    static constexpr const char* HexRegex = "^#?(?:[0-9a-fA-F]{3,4}){1,2}$";

    // Eight upper-case digits RRGGBBAA, no "#"; channels clamped to [0, 1], scaled by 255 and
    // rounded halves to even.
    static std::string ToHex(const engine::Color& color);
    // Accepts "#"-optional RGB, RGBA, RRGGBB, RRGGBBAA (and a 7-digit text, read as RGB from its
    // first three digits). False and (0, 0, 0, 0) for anything else; the whole text must match.
    static bool HexToColor(std::string_view hex, engine::Color32& color);
};

}  // namespace XQ
