/*
 * Lays out a string and emits one textured quad per laid-out glyph quad. Layout and preferred size
 * are cached separately, each under a key made from the inputs, so the public fields can be
 * assigned freely and a change is noticed on the next request.
 */
#include "engine/ui/Text.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void Text::SetFontByName(std::string_view name) {
    font = Font::Load(name);
}

// Fetches the default font on first need and keeps it. A font assigned later takes precedence
// again.
Font* Text::activeFont() const {
    if (font) return font.get();
    auto& self = const_cast<Text&>(*this);
    if (!self.keepDefault_) self.keepDefault_ = Font::Default();
    return self.keepDefault_.get();
}

TextSettings Text::settings() const {
    TextSettings s;
    s.font = activeFont();
    s.fontSize = fontSize;
    s.fontStyle = fontStyle;
    s.alignment = alignment;
    s.lineSpacing = lineSpacing;
    s.richText = supportRichText;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    s.bestFit = resizeTextForBestFit;
    s.bestFitMinSize = resizeTextMinSize;
    s.bestFitMaxSize = resizeTextMaxSize;
    // White leaves only tag colours in the layout. Populate multiplies in the label's own colour,
    // so recolouring or fading needs no new layout.
    s.color = Color::white();
    if (RectTransform* rt = rectTransform()) s.extents = rt->rect().size();
    return s;
}

// Any setting that affects the layout must be here as well as in settings(), or layout() would
// return a stale result after it changes.
Text::Key Text::MakeKey() const {
    Key k;
    k.text = text;
    k.font = activeFont();
    k.fontSize = fontSize;
    k.style = static_cast<int>(fontStyle);
    k.alignment = static_cast<int>(alignment);
    k.minSize = resizeTextMinSize;
    k.maxSize = resizeTextMaxSize;
    k.lineSpacing = lineSpacing;
    k.rich = supportRichText;
    k.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    k.truncate = verticalOverflow == VerticalWrapMode::Truncate;
    k.bestFit = resizeTextForBestFit;
    if (RectTransform* rt = rectTransform()) k.size = rt->rect().size();
    return k;
}

// The returned reference is to the cache itself, whose contents are replaced when a later call
// finds a different key.
const TextLayout& Text::layout() {
    Key k = MakeKey();
    if (!cached_ || !(k == key_)) {
        layout_ = TextGenerator::Generate(text, settings());
        key_ = std::move(k);
        cached_ = true;
    }
    return layout_;
}

const Text::Preferred& Text::PreferredFor() const {
    Key k = MakeKey();
    // Alignment and best fit do not change the preferred size; the height depends on the
    // width only when wrapping.
    k.alignment = 0;
    // Fields that do not matter are set to fixed values so they cannot cause a miss: without
    // wrapping, widening the rectangle from 100 to 300 reuses the measurement; with wrapping it is
    // measured again.
    k.bestFit = false;
    k.size.y = 0;
    if (!k.wrap) k.size.x = 0;
    if (!preferred_.valid || !(preferred_.key == k)) {
        TextSettings s = settings();
        const float wrap = horizontalOverflow == HorizontalWrapMode::Wrap ? s.extents.x : 0.0f;
        Vector2 p = TextGenerator::PreferredSize(text, s, wrap);
        preferred_.key = std::move(k);
        preferred_.width = p.x;
        preferred_.height = p.y;
        preferred_.valid = true;
    }
    return preferred_;
}

float Text::preferredWidth() const {
    return PreferredFor().width;
}

float Text::preferredHeight() const {
    return PreferredFor().height;
}

// Only raises values, so a larger size already in p survives. The text asks for no minimum of its
// own beyond zero.
void Text::CalculateLayout(LayoutProps& p) {
    p.minWidth = std::max(p.minWidth, 0.0f);
    p.minHeight = std::max(p.minHeight, 0.0f);
    p.preferredWidth = std::max(p.preferredWidth, preferredWidth());
    p.preferredHeight = std::max(p.preferredHeight, preferredHeight());
}

void Text::Populate(UiDrawContext& ctx) {
    if (text.empty()) return;
    const Color base = drawColor(ctx);
    // Fully transparent text returns before any layout work is done.
    if (base.a <= 0.0f) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->rect();
    Font* f = activeFont();
    const TextLayout& l = layout();
    for (const TextQuad& q : l.quads) {
        auto tex = UiSystem::GlyphTexture(*f, q.page);
        // Tag colours replace the label's colour; its alpha and tint still apply.
        Color c(base.r * q.color.r, base.g * q.color.g, base.b * q.color.b, base.a * q.color.a);
        // Atlas rows run top-down, texture rows bottom-up.
        const Vector2 local[4] = {{r.x + q.min.x, r.y + q.min.y},
                                  {r.x + q.min.x, r.y + q.max.y},
                                  {r.x + q.max.x, r.y + q.max.y},
                                  {r.x + q.max.x, r.y + q.min.y}};
        // Both v coordinates are flipped, so the bottom corners take v1: v0 = 0 and v1 = 0.25
        // become 1 at the top and 0.75 at the bottom. The order must match the corners in local.
        const Vector2 uv[4] = {{q.u0, 1 - q.v1}, {q.u0, 1 - q.v0}, {q.u1, 1 - q.v0}, {q.u1, 1 - q.v1}};
        AddQuad(ctx, local, uv, c, tex);
    }
}

}  // namespace engine
