#pragma once
// A font: FreeType faces (the named file, then fallback faces for characters it lacks, so
// Latin and Arabic mix in one label), glyph metrics per pixel size and style, and a glyph
// atlas the renderer draws from. Missing fonts never stop the game: Load logs one error and
// answers the default font; with no font file at all the glyphs are empty boxes of half the
// size in width.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/text/GlyphAtlas.h"

namespace engine {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

struct Glyph {
    float advance = 0.0f;  // pen advance in pixels
    int width = 0;         // bitmap size in pixels
    int height = 0;
    int bearingX = 0;                      // bitmap's left edge right of the pen
    int bearingY = 0;                      // bitmap's top edge above the baseline
    int page = -1;                         // atlas page; -1 when there is nothing to draw (spaces)
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates, v0 the top row
    bool found = false;                    // some face of the chain has the character
};

struct FontLineMetrics {
    float ascent = 0.0f;      // above the baseline
    float descent = 0.0f;     // below the baseline (positive)
    float lineHeight = 0.0f;  // baseline to baseline
};

class Font : public Asset {
public:
    Font();
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // A font by file name ("NotoSansArabic-Regular", "DejaVuSans.ttf") or resource path
    // ("fonts/DejaVuSans"), cached. Never null: a missing font logs one error (once per name)
    // and gives the default font.
    static std::shared_ptr<Font> Load(std::string_view name);
    // Null when the file is not found (no log).
    static std::shared_ptr<Font> TryLoad(std::string_view name);
    // The default UI font (a Latin and Arabic face); never null.
    static std::shared_ptr<Font> Default();
    // Drops cached fonts (labels keep the ones they hold).
    static void ClearCache();

    // Glyph of a character at a pixel size and style, rasterised into the atlas on first use.
    const Glyph& GetGlyph(char32_t c, int size, FontStyle style = FontStyle::Normal);
    float Advance(char32_t c, int size, FontStyle style = FontStyle::Normal) {
        return GetGlyph(c, size, style).advance;
    }
    // Width of a single line (no wrapping; line breaks are not measured).
    float MeasureWidth(std::u32string_view text, int size, FontStyle style = FontStyle::Normal);
    float MeasureWidth(std::string_view utf8, int size, FontStyle style = FontStyle::Normal);
    FontLineMetrics lineMetrics(int size);
    bool HasCharacter(char32_t c);

    GlyphAtlas& atlas() { return atlas_; }
    // True for the stand-in used when no font file could be found at all.
    bool isPlaceholder() const;
    const std::string& fileName() const { return fileName_; }

    struct Face;  // one FreeType face (internal)

private:
    static std::shared_ptr<Font> Open(const std::string& file);
    Face* FaceFor(char32_t c, bool bold, unsigned* glyphIndex);

    std::string fileName_;
    std::vector<std::unique_ptr<Face>> regular_;  // primary first, then fallbacks
    std::vector<std::unique_ptr<Face>> bold_;     // bold files where they exist, else empty
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::unordered_map<int, FontLineMetrics> metrics_;
    GlyphAtlas atlas_;
};

}  // namespace engine
