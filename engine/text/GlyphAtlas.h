#pragma once
// Coverage (8-bit alpha) pages that glyph bitmaps are packed into, row by row. The pages
// live in memory so headless runs lay out and measure text exactly as windowed runs do; the
// renderer uploads a page again whenever its version grows.
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct AtlasPage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // row 0 is the top row
    uint64_t version = 1;         // grows on every write
    // Renderer-side data (an uploaded texture); the atlas never looks inside.
    std::shared_ptr<void> userData;
    uint64_t uploadedVersion = 0;
};

struct AtlasSlot {
    int page = -1;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(int pageSize = 1024);
    // Packs a bitmap of w x h (rows of `pitch` bytes, top row first). A one-pixel gap keeps
    // neighbours from bleeding under linear filtering.
    AtlasSlot Add(int w, int h, const uint8_t* rows, int pitch);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    AtlasPage& page(int i) { return *pages_[i]; }
    const AtlasPage& page(int i) const { return *pages_[i]; }
    int pageSize() const { return pageSize_; }

private:
    void NewPage();
    int pageSize_;
    std::vector<std::unique_ptr<AtlasPage>> pages_;
    int cursorX_ = 1, cursorY_ = 1, rowHeight_ = 0;
};

}  // namespace engine
