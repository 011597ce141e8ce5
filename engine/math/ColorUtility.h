#pragma once

#include <string>
#include <string_view>

#include "engine/math/Color.h"

namespace engine {

struct ColorUtility {
    // Hex colour text with an optional leading '#': "RRGGBB" (alpha 1), "RRGGBBAA", or the short forms
    // "RGB" and "RGBA" (each digit doubled). Either case. Anything else answers false and leaves clear().
    static bool TryParseHtmlString(std::string_view text, Color& color);
    // Upper-case "RRGGBB" / "RRGGBBAA" of the colour's byte channels, no '#'.
    static std::string ToHtmlStringRGB(Color color);
    static std::string ToHtmlStringRGBA(Color color);
};

}  // namespace engine
