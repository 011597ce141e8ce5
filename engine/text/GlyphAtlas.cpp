/*
 * Packs bitmaps left to right in rows on the last page; earlier pages are not revisited. Add
 * starts a new row when the width runs out and a new page when the height does, so a cursor and
 * the tallest height in the current row are the whole packing state.
 */
#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace engine {

GlyphAtlas::GlyphAtlas(int pageSize) : pageSize_(std::max(64, pageSize)) {}

void GlyphAtlas::NewPage() {
    auto p = std::make_unique<AtlasPage>();
    p->width = pageSize_;
    p->height = pageSize_;
    p->pixels.assign(static_cast<size_t>(pageSize_) * pageSize_, 0);
    pages_.push_back(std::move(p));
    cursorX_ = 1;
    cursorY_ = 1;
    rowHeight_ = 0;
}

AtlasSlot GlyphAtlas::Add(int w, int h, const uint8_t* rows, int pitch) {
    AtlasSlot slot;
    if (w <= 0 || h <= 0) return slot;
    // A glyph larger than a page is clipped to the page rather than refused.
    w = std::min(w, pageSize_ - 2);
    h = std::min(h, pageSize_ - 2);
    if (pages_.empty()) NewPage();
    if (cursorX_ + w + 1 > pageSize_) {
        cursorX_ = 1;
        cursorY_ += rowHeight_ + 1;
        rowHeight_ = 0;
    }
    // A fresh page always has room for the clipped bitmap: 1 + (pageSize - 2) + 1 equals the page
    // size.
    if (cursorY_ + h + 1 > pageSize_) NewPage();
    AtlasPage& p = *pages_.back();
    for (int r = 0; r < h; ++r)
        std::memcpy(&p.pixels[static_cast<size_t>(cursorY_ + r) * p.width + cursorX_],
                    rows + static_cast<size_t>(r) * pitch, static_cast<size_t>(w));
    ++p.version;
    slot.page = static_cast<int>(pages_.size()) - 1;
    slot.x = cursorX_;
    slot.y = cursorY_;
    slot.width = w;
    slot.height = h;
    cursorX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    return slot;
}

}  // namespace engine
