/*
 * Turns font names into shared Font objects and characters into packed bitmaps with metrics. A
 * name goes through FontLocator to a path and then to Open, which builds parallel chains of
 * regular and bold faces and keeps one Font per path. GetGlyph looks in the font's own table
 * first; on a miss it picks a face, renders, packs and stores the result. A face holds one current
 * pixel size, so SetSize must come before a glyph load or a metrics read.
 */
#include "engine/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/core/Log.h"
#include "engine/text/FontLocator.h"
#include "engine/text/Utf8.h"

namespace engine {

namespace {

// Faces tried, in order, for characters the named font lacks, and for the default font.
const char* const kFallbackNames[] = {"DejaVuSans",       "NotoSansArabic-Regular", "NotoNaskhArabic-Regular",
                                      "NotoSans-Regular", "LiberationSans-Regular", "FreeSans"};

// The static lambda runs once, so a failed start is logged once and OpenFace then refuses every
// file. The library is not shut down here, so fonts destroyed at exit can still release their
// faces.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Log::Error("[Font] FreeType could not start; text shows as empty boxes");
            l = nullptr;
        }
        return l;
    }();
    return lib;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct FontCache {
    std::map<std::string, std::shared_ptr<Font>> byName;  // lower-case request -> font
    std::map<std::string, std::shared_ptr<Font>> byFile;  // file path -> font
    std::shared_ptr<Font> defaultFont;
};

FontCache& Cache() {
    static FontCache c;
    return c;
}

int ClampSize(int size) {
    return std::clamp(size, 1, 512);
}

// Runs for its side effect at static initialisation. TryLoad is registered rather than Load, so a
// font missing on this route gives null and no log line.
const bool kLoaderRegistered = [] {
    Resources::RegisterLoader<Font>([](const std::string& path) { return Font::TryLoad(path); });
    return true;
}();

}  // namespace

struct Font::Face {
    FT_Face face = nullptr;
    int size = 0;
    bool syntheticBold = false;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
    // FreeType keeps the size in the face, and `size` mirrors it to skip repeated calls. It
    // changes after success alone, so a failed size is tried again.
    bool SetSize(int px) {
        if (size == px) return true;
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) != 0) return false;
        size = px;
        return true;
    }
};

namespace {

std::unique_ptr<Font::Face> OpenFace(const std::filesystem::path& p) {
    FT_Library lib = Library();
    if (!lib) return nullptr;
    FT_Face f = nullptr;
    if (FT_New_Face(lib, p.string().c_str(), 0, &f) != 0 || !f) return nullptr;
    // Bitmap-only fonts are refused, as GetGlyph loads outlines at any size. The face is released
    // by hand here; later, ~Face does it.
    if (!FT_IS_SCALABLE(f)) {
        FT_Done_Face(f);
        return nullptr;
    }
    FT_Select_Charmap(f, FT_ENCODING_UNICODE);
    auto face = std::make_unique<Font::Face>();
    face->face = f;
    return face;
}

// "X-Regular.ttf" -> "X-Bold.ttf"; "X.ttf" -> "X-Bold.ttf".
std::optional<std::filesystem::path> BoldSibling(const std::filesystem::path& p) {
    std::string stem = p.stem().string();
    // For "X-Regular" the names tried are "X-Bold", then "X-Regular-Bold"; for "X" the first slot
    // stays empty and is skipped.
    std::string candidates[2];
    if (auto pos = stem.rfind("-Regular"); pos != std::string::npos)
        candidates[0] = stem.substr(0, pos) + "-Bold";
    candidates[1] = stem + "-Bold";
    for (const std::string& c : candidates) {
        if (c.empty()) continue;
        std::filesystem::path q = p.parent_path() / (c + p.extension().string());
        std::error_code ec;
        if (std::filesystem::exists(q, ec)) return q;
    }
    return std::nullopt;
}

}  // namespace

Font::Font() : atlas_(1024) {}
Font::~Font() = default;

bool Font::isPlaceholder() const {
    return regular_.empty();
}

std::shared_ptr<Font> Font::Open(const std::string& file) {
    auto& cache = Cache();
    if (auto it = cache.byFile.find(file); it != cache.byFile.end()) return it->second;
    auto primary = OpenFace(file);
    if (!primary) return nullptr;
    auto font = std::make_shared<Font>();
    std::filesystem::path path(file);
    font->fileName_ = path.filename().string();
    font->name = path.stem().string();
    // `files` stays index for index in step with regular_, because bold_ is built from it below.
    std::vector<std::filesystem::path> files{path};
    for (const char* fb : kFallbackNames)
        if (auto p = FontLocator::Find(fb); p && std::find(files.begin(), files.end(), *p) == files.end())
            files.push_back(*p);
    font->regular_.push_back(std::move(primary));
    // When a fallback fails to open, its path is erased and i steps back, so the next path, now at
    // the same index, is not passed over.
    for (size_t i = 1; i < files.size(); ++i)
        if (auto f = OpenFace(files[i]))
            font->regular_.push_back(std::move(f));
        else
            files.erase(files.begin() + static_cast<long>(i--));
    for (const auto& f : files) {
        std::unique_ptr<Face> b;
        if (auto bp = BoldSibling(f)) b = OpenFace(*bp);
        font->bold_.push_back(std::move(b));  // null: embolden the regular face
    }
    cache.byFile[file] = font;
    return font;
}

std::shared_ptr<Font> Font::TryLoad(std::string_view name) {
    auto& cache = Cache();
    std::string key = Lower(name);
    if (auto it = cache.byName.find(key); it != cache.byName.end()) return it->second;
    auto path = FontLocator::Find(name);
    if (!path) return nullptr;
    auto font = Open(path->string());
    if (!font) return nullptr;
    font->path = std::string(name);
    cache.byName[key] = font;
    return font;
}

std::shared_ptr<Font> Font::Load(std::string_view name) {
    if (auto f = TryLoad(name)) return f;
    auto& cache = Cache();
    std::string key = Lower(name);
    Log::Error("[Font] font \"" + std::string(name) + "\" was not found; the default font is used");
    auto fallback = Default();
    cache.byName[key] = fallback;  // later loads of the same name stay quiet
    return fallback;
}

std::shared_ptr<Font> Font::Default() {
    auto& cache = Cache();
    if (cache.defaultFont) return cache.defaultFont;
    for (const char* n : kFallbackNames) {
        if (auto p = FontLocator::Find(n)) {
            if (auto f = Open(p->string())) {
                cache.defaultFont = f;
                return f;
            }
        }
    }
    Log::Error("[Font] no font file was found; text shows as empty boxes");
    // The empty font is cached too, so the error is logged once until ClearCache.
    cache.defaultFont = std::make_shared<Font>();
    cache.defaultFont->name = "Placeholder";
    return cache.defaultFont;
}

void Font::ClearCache() {
    auto& cache = Cache();
    cache.byName.clear();
    cache.byFile.clear();
    cache.defaultFont.reset();
}

// Takes the first face in the chain that has the character; glyph index 0 means it does not. A
// bold file replaces the regular face at the same place, and a null bold_ entry leaves the regular
// one for GetGlyph to embolden.
Font::Face* Font::FaceFor(char32_t c, bool bold, unsigned* glyphIndex) {
    for (size_t i = 0; i < regular_.size(); ++i) {
        Face* f = regular_[i].get();
        if (bold && i < bold_.size() && bold_[i]) f = bold_[i].get();
        FT_UInt gi = FT_Get_Char_Index(f->face, c);
        if (gi != 0) {
            *glyphIndex = gi;
            return f;
        }
    }
    *glyphIndex = 0;
    return nullptr;
}

bool Font::HasCharacter(char32_t c) {
    unsigned gi = 0;
    return FaceFor(c, false, &gi) != nullptr;
}

// The returned reference stays good as more glyphs are added, since unordered_map does not move
// its elements and nothing here erases them.
const Glyph& Font::GetGlyph(char32_t c, int size, FontStyle style) {
    size = ClampSize(size);
    // A code point needs 21 bits, a clamped size 10 and the style 2, so the fields do not overlap:
    // bold 'A' at size 16 is 0x41 + (16 << 24) + (1 << 40) = 0x10010000041.
    const uint64_t key =
        static_cast<uint64_t>(c) | (static_cast<uint64_t>(size) << 24) | (static_cast<uint64_t>(style) << 40);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Glyph g;
    const bool bold = (static_cast<int>(style) & 1) != 0;
    const bool italic = (static_cast<int>(style) & 2) != 0;
    if (regular_.empty()) {
        g.advance = (c == ' ') ? size * 0.3f : size * 0.5f;
        return glyphs_.emplace(key, g).first->second;
    }
    unsigned gi = 0;
    Face* face = FaceFor(c, bold, &gi);
    g.found = face != nullptr;
    bool synthetic = false;
    if (!face) {
        face = regular_[0].get();  // its "missing" box
        gi = 0;
    }
    // Bold is synthetic when the chosen face did not come from a bold file. The "missing" box
    // comes from regular_[0], so it is emboldened as well.
    if (bold) {
        synthetic = true;
        for (size_t i = 0; i < bold_.size(); ++i)
            if (bold_[i].get() == face) synthetic = false;
    }
    if (face->SetSize(size) && FT_Load_Glyph(face->face, gi, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
        FT_GlyphSlot slot = face->face->glyph;
        if (synthetic) FT_GlyphSlot_Embolden(slot);
        if (italic) FT_GlyphSlot_Oblique(slot);
        // Read after the styling calls, since emboldening can widen the advance. FreeType counts
        // in 1/64 pixel: 640 is 10 pixels. A space gets its advance here, then fails the bitmap
        // test below and keeps page -1.
        g.advance = static_cast<float>(slot->advance.x) / 64.0f;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.width > 0 &&
            slot->bitmap.rows > 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& bm = slot->bitmap;
            AtlasSlot s =
                atlas_.Add(static_cast<int>(bm.width), static_cast<int>(bm.rows), bm.buffer, bm.pitch);
            if (s.page >= 0) {
                // The slot's size is used, as the atlas may have clipped the bitmap. On a 1024
                // page, x = 1 and width 10 give u from 1/1024 to 11/1024.
                const float ps = static_cast<float>(atlas_.pageSize());
                g.page = s.page;
                g.width = s.width;
                g.height = s.height;
                g.bearingX = slot->bitmap_left;
                g.bearingY = slot->bitmap_top;
                g.u0 = s.x / ps;
                g.v0 = s.y / ps;
                g.u1 = (s.x + s.width) / ps;
                g.v1 = (s.y + s.height) / ps;
            }
        }
    } else {
        // The failure is stored like a success, so this glyph stays blank and is not loaded again.
        g.advance = size * 0.5f;
    }
    return glyphs_.emplace(key, g).first->second;
}

float Font::MeasureWidth(std::u32string_view text, int size, FontStyle style) {
    float w = 0.0f;
    for (char32_t c : text) w += Advance(c, size, style);
    return w;
}

float Font::MeasureWidth(std::string_view utf8, int size, FontStyle style) {
    return MeasureWidth(Utf8::Decode(utf8), size, style);
}

FontLineMetrics Font::lineMetrics(int size) {
    size = ClampSize(size);
    if (auto it = metrics_.find(size); it != metrics_.end()) return it->second;
    FontLineMetrics m;
    // Metrics come from the primary face alone, so a fallback character does not change the line
    // height. Without a face, size 20 gives 16 up, 4 down and 23 between lines.
    if (regular_.empty() || !regular_[0]->SetSize(size)) {
        m.ascent = size * 0.8f;
        m.descent = size * 0.2f;
        m.lineHeight = size * 1.15f;
    } else {
        const FT_Size_Metrics& sm = regular_[0]->face->size->metrics;
        m.ascent = sm.ascender / 64.0f;
        m.descent = -sm.descender / 64.0f;
        m.lineHeight = sm.height / 64.0f;
    }
    metrics_[size] = m;
    return m;
}

}  // namespace engine
