#pragma once
// A text label: font, size, style, colour, alignment, line spacing, rich-text tags, word
// wrap, overflow and best fit. Right-to-left text is shown as given: fill it with
// RtlText::Fix (or a wrapped conversion) first.
#include <memory>
#include <string>

#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Text : public Graphic {
    ENGINE_COMPONENT(Text)
public:
    std::string text;
    std::shared_ptr<Font> font;  // null: the default font
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
    bool supportRichText = true;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    ENGINE_FIELDS(color, raycastTarget, text, font, fontSize, fontStyle, alignment, lineSpacing,
                  supportRichText, horizontalOverflow, verticalOverflow, resizeTextForBestFit,
                  resizeTextMinSize, resizeTextMaxSize)

    // Sets the font by file name (see Font::Load: a missing one logs an error and falls back).
    void SetFontByName(std::string_view name);
    Font* activeFont() const;
    TextSettings settings() const;
    // The text laid out in the current rectangle (cached until something changes).
    const TextLayout& layout();
    float preferredWidth() const;
    float preferredHeight() const;
    // Font size best fit chose last (fontSize without best fit).
    int cachedFontSize() { return layout().fontSizeUsed; }

    void Populate(UiDrawContext& ctx) override;
    void CalculateLayout(LayoutProps& props) override;

private:
    struct Key {
        std::string text;
        Font* font = nullptr;
        int fontSize = 0, style = 0, alignment = 0, minSize = 0, maxSize = 0;
        float lineSpacing = 0;
        bool rich = false, wrap = false, truncate = false, bestFit = false;
        Vector2 size;
        Color color;
        bool operator==(const Key&) const = default;
    };
    Key MakeKey() const;
    // Preferred sizes, kept until the text, its style or (for height) the width changes.
    struct Preferred {
        Key key;
        float width = 0, height = 0;
        bool valid = false;
    };
    mutable Preferred preferred_;
    const Preferred& PreferredFor() const;
    Key key_;
    bool cached_ = false;
    TextLayout layout_;
    std::shared_ptr<Font> keepDefault_;
};

}  // namespace engine
