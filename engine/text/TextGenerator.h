#pragma once
// Lays a label's text out in its rectangle: rich-text tags (<b>, <i>, <color=...>,
// <size=...>), word wrap, line spacing, the nine alignments, vertical truncation and best
// fit. The text is drawn in the order given (right-to-left text is converted to display
// order first, see RtlText). Coordinates: origin at the rectangle's bottom-left, y up.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/text/Font.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
    Font* font = nullptr;  // null: the default font
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
    bool richText = true;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool bestFit = false;
    int bestFitMinSize = 10;
    int bestFitMaxSize = 40;
    Color color = Color::white();
    Vector2 extents;  // the rectangle's size
};

struct TextQuad {
    Vector2 min;  // bottom-left of the glyph's bitmap
    Vector2 max;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int page = 0;
    Color color;
};

struct TextLayout {
    std::vector<TextQuad> quads;
    int lineCount = 0;
    int fontSizeUsed = 0;
    Vector2 textSize;  // size of the laid-out block
    bool truncated = false;
};

class TextGenerator {
public:
    static TextLayout Generate(std::string_view text, const TextSettings& settings);
    // The size the text wants: width without wrapping, height when wrapped to `wrapWidth`
    // (no wrapping when wrapWidth <= 0).
    static Vector2 PreferredSize(std::string_view text, const TextSettings& settings, float wrapWidth = 0.0f);
    // The text with its rich-text tags removed.
    static std::string StripTags(std::string_view text);
};

}  // namespace engine
