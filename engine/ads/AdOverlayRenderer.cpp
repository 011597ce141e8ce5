/*
 * Turns the views from AdOverlay into plain and textured quads in the UI batch. Draw asks for
 * fresh views on each call and submits them back to front, since later quads cover earlier ones.
 * Text goes through Label, which lays it out and takes glyph textures from PageTexture; those are
 * made on first use and refilled when their atlas page changes. The font and textures sit in a
 * shared state that outlives Reset.
 */
#include "engine/ads/AdOverlayRenderer.h"

#include <map>
#include <memory>
#include <string_view>

#include "engine/ads/AdOverlay.h"
#include "engine/math/Color.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "engine/render/UiBatch.h"
#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"

namespace engine::ads {
namespace {

// `version` is that of the atlas page last copied into the texture; a difference means the copy is
// stale.
struct GlyphPage {
    std::shared_ptr<Texture2D> texture;
    uint64_t version = 0;
};

// The map is keyed by page address, so its entries mean something only while `font`, which owns
// the atlas, is kept.
struct State {
    bool enabled = true;
    std::shared_ptr<Font> font;
    // Our own copies of the atlas pages, so nothing is shared with the UI toolkit's textures.
    std::map<const AtlasPage*, GlyphPage> pages;
};

State& S() {
    static State s;
    return s;
}

const Color kDim(0.0f, 0.0f, 0.0f, 0.8f);
const Color kCard(0.12f, 0.2f, 0.35f, 1.0f);
const Color kStrip(0.15f, 0.15f, 0.15f, 0.95f);
const Color kBadge(1.0f, 0.8f, 0.1f, 1.0f);
const Color kDialog(0.97f, 0.97f, 0.97f, 1.0f);
const Color kButton(0.2f, 0.45f, 0.85f, 1.0f);
const Color kDisabled(0.45f, 0.45f, 0.45f, 1.0f);
const Color kInk(0.05f, 0.05f, 0.05f, 1.0f);

// Gives null for an index outside the atlas. Label calls this for each glyph, and the version
// check keeps that cheap: a page is copied again only after it has changed.
std::shared_ptr<Texture2D> PageTexture(Font& font, int index) {
    if (index < 0 || index >= font.atlas().pageCount()) return nullptr;
    const AtlasPage& p = font.atlas().page(index);
    GlyphPage& g = S().pages[&p];
    if (!g.texture) {
        g.texture = std::make_shared<Texture2D>(p.width, p.height, TextureFormat::RGBA32, false);
        g.texture->filterMode = FilterMode::Bilinear;
        g.texture->wrapMode = TextureWrapMode::Clamp;
    }
    if (g.version != p.version) {
        // White with the coverage as alpha; atlas rows run top-down, texture rows bottom-up.
        std::vector<Color32> px(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
        for (int y = 0; y < p.height; ++y) {
            // Flips the rows: in a page 256 high, texture row 0 is read from atlas row 255.
            const uint8_t* src =
                &p.pixels[static_cast<size_t>(p.height - 1 - y) * static_cast<size_t>(p.width)];
            Color32* dst = &px[static_cast<size_t>(y) * static_cast<size_t>(p.width)];
            for (int x = 0; x < p.width; ++x) dst[x] = Color32(255, 255, 255, src[x]);
        }
        g.texture->SetPixels32(px);
        g.texture->Apply(false);
        g.version = p.version;
    }
    return g.texture;
}

// `box` is in pixels but `sizeDp` is in dp. Empty text or a box without area draws nothing, which
// callers rely on when a view has no message.
void Label(std::string_view text, const Rect& box, float sizeDp, TextAnchor anchor, Color color) {
    if (text.empty() || box.width <= 0 || box.height <= 0) return;
    if (!S().font) S().font = Font::Default();
    TextSettings ts;
    ts.font = S().font.get();
    // Adding 0.5 rounds to the nearest pixel: 11 dp at density 1.5 is 16.5 and becomes 17. The
    // size never goes below 6 px.
    ts.fontSize = std::max(6, static_cast<int>(sizeDp * Screen::density() + 0.5f));
    ts.alignment = anchor;
    ts.richText = false;
    ts.color = color;
    ts.extents = box.size();
    TextLayout layout = TextGenerator::Generate(text, ts);
    for (const TextQuad& q : layout.quads) {
        auto tex = PageTexture(*S().font, q.page);
        // Glyph positions are relative to the box's lower left corner. The order is bottom left,
        // top left, top right, bottom right, and `uv` below must keep to it.
        const Vector2 corners[4] = {{box.x + q.min.x, box.y + q.min.y},
                                    {box.x + q.min.x, box.y + q.max.y},
                                    {box.x + q.max.x, box.y + q.max.y},
                                    {box.x + q.max.x, box.y + q.min.y}};
        // PageTexture flipped the rows, so v is flipped to match: 0.25 becomes 0.75, and the
        // bottom corners take v1.
        const Vector2 uv[4] = {{q.u0, 1 - q.v1}, {q.u0, 1 - q.v0}, {q.u1, 1 - q.v0}, {q.u1, 1 - q.v1}};
        UiBatch::DrawQuad(corners, uv, color * q.color, tex);
    }
}

// The yellow "Test Ad" tag in a corner of `area` (top-left).
void Badge(const std::string& text, const Rect& area) {
    float d = Screen::density();
    Rect r(area.x, area.yMax() - 18 * d, 64 * d, 18 * d);
    // Keeps the tag from sticking out of a narrow area.
    if (r.width > area.width) r.width = area.width;
    UiBatch::DrawQuad(r, kBadge);
    Label(text, r, 11, TextAnchor::MiddleCenter, kInk);
}

// A disabled button changes its fill only; the text keeps its ink.
void Button(const OverlayButton& b, Color fill, Color ink) {
    UiBatch::DrawQuad(b.rect, b.enabled ? fill : kDisabled);
    Label(b.text, b.rect, 16, TextAnchor::MiddleCenter, ink);
}

}  // namespace

// Banners, then card, then dialog: the reverse of the order in which Tap tests them, so what is on
// top is also what gets the tap.
void AdOverlayRenderer::Draw() {
    if (!S().enabled) return;
    float d = Screen::density();
    for (const BannerStripView& b : AdOverlay::banners()) {
        UiBatch::DrawQuad(b.rect, kStrip);
        Badge(b.badge, b.rect);
        Label(b.text, b.rect, 14, TextAnchor::MiddleCenter, Color::white());
    }
    if (auto card = AdOverlay::fullScreen()) {
        UiBatch::DrawQuad(card->screenRect, kDim);
        UiBatch::DrawQuad(card->cardRect, kCard);
        Badge(card->badge, card->cardRect);
        // y points up, so the title fills the 48 dp above the card's centre, and the message below
        // it runs from 8 to 40 dp under the centre.
        Rect title(card->cardRect.x, card->cardRect.center().y, card->cardRect.width, 48 * d);
        Label(card->title, title, 24, TextAnchor::MiddleCenter, Color::white());
        Rect message(card->cardRect.x, card->cardRect.center().y - 40 * d, card->cardRect.width, 32 * d);
        Label(card->message, message, 18, TextAnchor::MiddleCenter, kBadge);
        Button(card->closeButton, Color::white(), kInk);
    }
    if (auto dialog = AdOverlay::dialog()) {
        UiBatch::DrawQuad(dialog->screenRect, kDim);
        UiBatch::DrawQuad(dialog->rect, kDialog);
        Badge("Test", dialog->rect);
        const Rect& r = dialog->rect;
        // This band lies 24 to 64 dp below the top edge, clear of the 18 dp badge.
        Label(dialog->title, Rect(r.x + 16 * d, r.yMax() - 64 * d, r.width - 32 * d, 40 * d), 18,
              TextAnchor::MiddleCenter, kInk);
        // Starts 72 dp up, above the buttons that end at 64 dp, and stops 68 dp below the top,
        // under the title. A 220 dp dialog leaves 80 dp; at 140 dp or less the height is not
        // positive and Label draws nothing.
        Label(dialog->message, Rect(r.x + 16 * d, r.y + 72 * d, r.width - 32 * d, r.height - 140 * d), 14,
              TextAnchor::UpperLeft, kInk);
        for (const OverlayButton& b : dialog->buttons) Button(b, kButton, Color::white());
    }
}

void AdOverlayRenderer::set_enabled(bool on) {
    S().enabled = on;
}

bool AdOverlayRenderer::enabled() {
    return S().enabled;
}

void AdOverlayRenderer::Reset() {
    // The font and its glyph pages are kept: they hold no game state and are slow to rebuild.
    S().enabled = true;
}

}  // namespace engine::ads
