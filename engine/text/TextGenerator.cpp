/*
 * Turns a label's UTF-8 text into positioned, coloured glyph quads, and measures text by the same
 * path. Parse resolves the tags into one StyledChar per shown character, Lay splits those into
 * measured lines, and Generate places the lines and looks up the glyphs. PreferredSize stops after
 * Lay, StripTags after Parse. Lines are index ranges into the parsed characters and the advances
 * run parallel to them, so that vector must not change between Lay and the placing.
 */
#include "engine/text/TextGenerator.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fribidi.h>

#include "engine/math/ColorUtility.h"
#include "engine/text/Utf8.h"

namespace engine {

namespace {

// One shown character with its tags already resolved. A tag's size is kept unscaled, so best fit
// can lay the same characters out at several sizes without parsing again.
struct StyledChar {
    char32_t c;
    Color color;
    int size;  // 0: the label's size
    FontStyle style;
    bool colored;  // a <color> tag chose the colour
};

bool NamedColor(std::string_view name, Color& out) {
    struct Named {
        const char* n;
        Color c;
    };
    static const Named kNames[] = {
        {"red", Color(1, 0, 0)},
        {"green", Color(0, 0.5f, 0)},
        {"lime", Color(0, 1, 0)},
        {"blue", Color(0, 0, 1)},
        {"white", Color(1, 1, 1)},
        {"black", Color(0, 0, 0)},
        {"yellow", Color(1, 1, 0)},
        {"cyan", Color(0, 1, 1)},
        {"aqua", Color(0, 1, 1)},
        {"magenta", Color(1, 0, 1)},
        {"grey", Color(0.5f, 0.5f, 0.5f)},
        {"gray", Color(0.5f, 0.5f, 0.5f)},
        {"orange", Color(1, 0.647f, 0)},
        {"purple", Color(0.5f, 0, 0.5f)},
        {"brown", Color(0.647f, 0.165f, 0.165f)},
    };
    std::string lower(name);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const auto& n : kNames)
        if (lower == n.n) {
            out = n.c;
            return true;
        }
    return false;
}

// Parses tags; a tag that does not parse is kept as text.
std::vector<StyledChar> Parse(std::u32string_view s, const TextSettings& st) {
    std::vector<StyledChar> out;
    out.reserve(s.size());
    // Colours and sizes stack, so a closing tag brings back the value outside it: with size=20
    // around size=30, one /size returns to 20. Bold and italic are counted apart, so the kinds of
    // tag need not nest in order.
    std::vector<Color> colors;
    std::vector<int> sizes;
    int bold = 0, italic = 0;
    // Adds bits to the label's own style: 1 for bold, 2 for italic, 3 for both. This rests on
    // FontStyle's numbering, and a tag cannot take away a style the label has.
    auto styleNow = [&] {
        int v = static_cast<int>(st.fontStyle);
        if (bold > 0) v |= 1;
        if (italic > 0) v |= 2;
        return static_cast<FontStyle>(v);
    };
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (st.richText && c == U'<') {
            size_t close = s.find(U'>', i);
            // At most 39 characters may stand between the brackets; a longer run stays text.
            if (close != std::u32string_view::npos && close - i <= 40) {
                std::string tag = Utf8::Encode(s.substr(i + 1, close - i - 1));
                bool ok = true;
                if (tag == "b")
                    ++bold;
                else if (tag == "/b" && bold > 0)
                    --bold;
                else if (tag == "i")
                    ++italic;
                else if (tag == "/i" && italic > 0)
                    --italic;
                else if (tag.rfind("color=", 0) == 0) {
                    std::string v = tag.substr(6);
                    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
                    Color col;
                    if ((v.size() > 1 && v[0] == '#' && ColorUtility::TryParseHtmlString(v, col)) ||
                        NamedColor(v, col))
                        colors.push_back(col);
                    else
                        ok = false;
                } else if (tag == "/color" && !colors.empty())
                    colors.pop_back();
                else if (tag.rfind("size=", 0) == 0) {
                    std::string v = tag.substr(5);
                    char* end = nullptr;
                    // The whole value must be a number from 1 to 512: 20 passes, while 20px stops
                    // at the p and the tag stays text. A number too large for long comes back as
                    // LONG_MAX and fails the range check.
                    long n = std::strtol(v.c_str(), &end, 10);
                    if (!v.empty() && end && *end == '\0' && n > 0 && n <= 512)
                        sizes.push_back(static_cast<int>(n));
                    else
                        ok = false;
                } else if (tag == "/size" && !sizes.empty())
                    sizes.pop_back();
                else
                    ok = false;
                if (ok) {
                    // Moves to the closing bracket, and the loop's ++i steps past it. A refused
                    // tag falls through instead: just its opening bracket is kept and the scan
                    // goes on from the next character, so a real tag inside the refused part is
                    // still found.
                    i = close;
                    continue;
                }
            }
        }
        StyledChar sc;
        sc.c = c;
        sc.colored = !colors.empty();
        sc.color = sc.colored ? colors.back() : st.color;
        // The label's alpha applies under a colour tag too, so fading the label fades tagged text:
        // 0.5 in the tag and 0.5 on the label give 0.25.
        if (sc.colored) sc.color.a *= st.color.a;
        sc.size = sizes.empty() ? 0 : sizes.back();
        sc.style = styleNow();
        out.push_back(sc);
    }
    return out;
}

bool IsBreakSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

// Whether a paragraph in display order reads from the right: its right-to-left letters
// (shaped Arabic, Hebrew) outnumber its left-to-right ones.
bool ReadsRightToLeft(const std::vector<StyledChar>& chars, size_t b, size_t e) {
    // Digits, spaces and punctuation count for neither side. A tie goes to the right-to-left side,
    // so three Arabic and three Latin letters wrap from the right, while digits alone wrap
    // forward.
    int rtl = 0, ltr = 0;
    for (size_t i = b; i < e; ++i) {
        FriBidiCharType t = fribidi_get_bidi_type(chars[i].c);
        if (FRIBIDI_IS_RTL_LETTER(t)) ++rtl;
        else if (FRIBIDI_IS_LETTER(t) && FRIBIDI_IS_STRONG(t)) ++ltr;
    }
    return rtl > 0 && rtl >= ltr;
}

// The range keeps trailing spaces but `width` leaves them out, so centring and right alignment go
// by the visible text.
struct Line {
    size_t begin = 0, end = 0;  // chars [begin, end)
    float width = 0.0f;
    float ascent = 0.0f;
    float height = 0.0f;  // line advance
};

struct Laid {
    std::vector<Line> lines;
    std::vector<float> adv;
    float width = 0.0f;
    float height = 0.0f;
};

// Measures each character, breaks each paragraph between newlines into lines, then sums the block.
// Without wrapping there is one line per paragraph. Empty text still gives one line, and a newline
// at the end adds an empty one.
Laid Lay(const std::vector<StyledChar>& chars, Font& font, int size, const TextSettings& st,
         float wrapWidth) {
    Laid l;
    const size_t n = chars.size();
    l.adv.resize(n);
    // Tag sizes grow with the label: a fontSize of 14 laid out at 28 gives a scale of 2, and a tag
    // size of 10 becomes 20. Generate repeats this formula to fetch glyphs; if the two differed,
    // the glyphs would not match their advances.
    const float scale = st.fontSize > 0 ? static_cast<float>(size) / st.fontSize : 1.0f;
    auto sizeOf = [&](const StyledChar& c) {
        return c.size > 0 ? std::max(1, static_cast<int>(std::lround(c.size * scale))) : size;
    };
    for (size_t i = 0; i < n; ++i)
        l.adv[i] = (chars[i].c == U'\n' || chars[i].c == 0x200B || chars[i].c == 0xFEFF)
                       ? 0.0f
                       : font.Advance(chars[i].c, sizeOf(chars[i]), chars[i].style);
    auto finish = [&](size_t b, size_t e) {
        Line line;
        line.begin = b;
        line.end = e;
        while (e > b && IsBreakSpace(chars[e - 1].c)) --e;  // trailing spaces do not count
        // The largest character sets the line's ascent and height, trailing spaces included. An
        // empty line takes the label's size, so a blank line keeps its height.
        int maxSize = 0;
        for (size_t i = b; i < line.end; ++i) maxSize = std::max(maxSize, sizeOf(chars[i]));
        if (maxSize == 0) maxSize = size;
        for (size_t i = b; i < e; ++i) line.width += l.adv[i];
        FontLineMetrics m = font.lineMetrics(maxSize);
        line.ascent = m.ascent;
        line.height = m.lineHeight * st.lineSpacing;
        l.lines.push_back(line);
    };
    const bool wrap = wrapWidth > 0.0f;
    // Left-to-right: lines fill from the left end of the paragraph [ps, pe).
    auto wrapForward = [&](size_t ps, size_t pe) {
        size_t lineStart = ps;
        float w = 0.0f;
        size_t lastBreak = std::string::npos;  // index just after the last space of this line
        for (size_t i = ps; i < pe; ++i) {
            if (IsBreakSpace(chars[i].c)) {
                w += l.adv[i];
                lastBreak = i + 1;
                continue;
            }
            // Requiring i > lineStart leaves at least one character on the line, so one wider than
            // the whole width does not produce an empty line before it. The 0.01 absorbs float
            // rounding in the sum.
            if (wrap && w + l.adv[i] > wrapWidth + 0.01f && i > lineStart) {
                size_t cut = (lastBreak != std::string::npos && lastBreak > lineStart) ? lastBreak : i;
                finish(lineStart, cut);
                lineStart = cut;
                w = 0.0f;
                for (size_t k = lineStart; k < i; ++k) w += l.adv[k];
                lastBreak = std::string::npos;
            }
            w += l.adv[i];
        }
        finish(lineStart, pe);
    };
    // Right-to-left text arrives in display order: it is read from the right end, so the first
    // line is the rightmost part that fits, and so on leftwards.
    auto wrapBackward = [&](size_t ps, size_t pe) {
        size_t lineEnd = pe;
        float w = 0.0f;
        size_t lastBreak = std::string::npos;  // index of the last space seen: the line starts after it
        // The test comes before the decrement, so the body sees pe - 1 down to ps and the unsigned
        // index stops correctly even when ps is 0.
        for (size_t i = pe; i-- > ps;) {
            if (IsBreakSpace(chars[i].c)) {
                w += l.adv[i];
                lastBreak = i + 1;
                continue;
            }
            if (w + l.adv[i] > wrapWidth + 0.01f && i + 1 < lineEnd) {
                // With advances of 10 and a width of 55, the display text "cc bb aa" overflows at
                // the c beside the space, is cut at index 3 and gives "bb aa", then "cc ". That
                // space now ends the second line, where finish leaves it out of the width. A space
                // at the line's own right end makes lastBreak equal lineEnd and is passed over,
                // since cutting there would give an empty line.
                size_t cut = (lastBreak != std::string::npos && lastBreak < lineEnd) ? lastBreak : i + 1;
                finish(cut, lineEnd);
                lineEnd = cut;
                w = 0.0f;
                for (size_t k = i + 1; k < lineEnd; ++k) w += l.adv[k];
                lastBreak = std::string::npos;
            }
            w += l.adv[i];
        }
        finish(ps, lineEnd);
    };
    size_t ps = 0;
    while (true) {
        size_t pe = ps;
        while (pe < n && chars[pe].c != U'\n') ++pe;
        if (wrap && ReadsRightToLeft(chars, ps, pe)) wrapBackward(ps, pe);
        else wrapForward(ps, pe);
        if (pe >= n) break;
        ps = pe + 1;
    }
    for (const Line& line : l.lines) {
        l.width = std::max(l.width, line.width);
        l.height += line.height;
    }
    // The last line needs only its own font height, not the spacing after it.
    if (!l.lines.empty()) {
        // With a spacing of 2 and a font line of 10, three lines take 20 + 20 + 10 = 50. The floor
        // of 0.0001 prevents a division by zero.
        const Line& last = l.lines.back();
        l.height -= last.height;
        l.height += last.height / std::max(0.0001f, st.lineSpacing);
    }
    return l;
}

}  // namespace

std::string TextGenerator::StripTags(std::string_view text) {
    TextSettings st;
    auto chars = Parse(Utf8::Decode(text), st);
    std::u32string out;
    for (const auto& c : chars) out.push_back(c.c);
    return Utf8::Encode(out);
}

Vector2 TextGenerator::PreferredSize(std::string_view text, const TextSettings& st, float wrapWidth) {
    // Owns the default font for as long as the raw pointer is used.
    std::shared_ptr<Font> keep;
    Font* font = st.font;
    if (!font) {
        keep = Font::Default();
        font = keep.get();
    }
    auto chars = Parse(Utf8::Decode(text), st);
    Laid noWrap = Lay(chars, *font, std::max(1, st.fontSize), st, 0.0f);
    if (wrapWidth <= 0.0f) return {noWrap.width, noWrap.height};
    Laid wrapped = Lay(chars, *font, std::max(1, st.fontSize), st, wrapWidth);
    return {noWrap.width, wrapped.height};
}

TextLayout TextGenerator::Generate(std::string_view text, const TextSettings& st) {
    TextLayout out;
    std::shared_ptr<Font> keep;
    Font* font = st.font;
    if (!font) {
        keep = Font::Default();
        font = keep.get();
    }
    auto chars = Parse(Utf8::Decode(text), st);
    const float wrapWidth =
        st.horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(0.0f, st.extents.x) : 0.0f;
    const bool wrapOn = st.horizontalOverflow == HorizontalWrapMode::Wrap && st.extents.x > 0.0f;
    int size = std::max(1, st.fontSize);
    Laid laid;
    if (st.bestFit) {
        // The largest size in range whose layout fits the rectangle.
        int lo = std::max(1, std::min(st.bestFitMinSize, st.bestFitMaxSize));
        int hi = std::max(lo, st.bestFitMaxSize);
        // Unwrapped text is judged by its overall width, wrapped text line by line. A split word
        // does not count against a size, so best fit may settle on one that splits words.
        auto fits = [&](const Laid& l) {
            if (l.height > st.extents.y + 0.01f) return false;
            if (!wrapOn && l.width > st.extents.x + 0.01f) return false;
            if (wrapOn)
                for (const Line& line : l.lines)
                    if (line.width > st.extents.x + 0.01f) return false;
            return true;
        };
        // The smallest size is laid out without being tested, so it is what remains when nothing
        // fits.
        size = lo;
        laid = Lay(chars, *font, lo, st, wrapOn ? wrapWidth : 0.0f);
        // Binary search in which `laid` always holds the layout for lo. From 10 to 40 the first
        // try is 25 and, if that fits, the next is 33. Mid must round up: with lo 24 and hi 25,
        // rounding down would try 24 again and never end.
        while (lo < hi) {
            int mid = (lo + hi + 1) / 2;
            Laid l = Lay(chars, *font, mid, st, wrapOn ? wrapWidth : 0.0f);
            if (fits(l)) {
                lo = mid;
                size = mid;
                laid = std::move(l);
            } else {
                hi = mid - 1;
            }
        }
    } else {
        laid = Lay(chars, *font, size, st, wrapOn ? wrapWidth : 0.0f);
    }
    out.fontSizeUsed = size;
    // Vertical truncation keeps the lines that fit whole (at least the first).
    size_t keepLines = laid.lines.size();
    if (st.verticalOverflow == VerticalWrapMode::Truncate) {
        float h = 0.0f;
        for (size_t i = 0; i < laid.lines.size(); ++i) {
            float lh = (i + 1 == laid.lines.size()) ? laid.lines[i].height / std::max(0.0001f, st.lineSpacing)
                                                    : laid.lines[i].height;
            if (i > 0 && h + lh > st.extents.y + 0.01f) {
                keepLines = i;
                out.truncated = true;
                break;
            }
            h += laid.lines[i].height;
        }
    }
    // Sums the kept lines afresh, because after truncation a different line is last and goes
    // without its spacing.
    float blockH = 0.0f;
    for (size_t i = 0; i < keepLines; ++i)
        blockH += (i + 1 == keepLines) ? laid.lines[i].height / std::max(0.0001f, st.lineSpacing)
                                       : laid.lines[i].height;
    out.lineCount = static_cast<int>(keepLines);
    // TextAnchor runs row by row from the upper left, so LowerCenter, 7, gives column 1 and row 2.
    // Reordering the enum would break this.
    const int a = static_cast<int>(st.alignment);
    const int col = a % 3, row = a / 3;
    float top;  // y of the block's top edge
    // y points up, so the block hangs down from `top`. In the middle row a block of 40 in a height
    // of 100 starts at 70, leaving 30 above and below.
    if (row == 0)
        top = st.extents.y;
    else if (row == 1)
        top = (st.extents.y + blockH) * 0.5f;
    else
        top = blockH;
    float blockW = 0.0f;
    const float scale = st.fontSize > 0 ? static_cast<float>(size) / st.fontSize : 1.0f;
    float y = top;
    for (size_t li = 0; li < keepLines; ++li) {
        const Line& line = laid.lines[li];
        blockW = std::max(blockW, line.width);
        float x;
        if (col == 0)
            x = 0.0f;
        else if (col == 1)
            x = (st.extents.x - line.width) * 0.5f;
        else
            x = st.extents.x - line.width;
        x = std::round(x);
        const float baseline = std::round(y - line.ascent);
        for (size_t i = line.begin; i < line.end; ++i) {
            const StyledChar& sc = chars[i];
            if (sc.c == U'\n') continue;
            int cs = sc.size > 0 ? std::max(1, static_cast<int>(std::lround(sc.size * scale))) : size;
            const Glyph& g = font->GetGlyph(sc.c, cs, sc.style);
            // A glyph with a negative page draws nothing, but x still moves on by its advance.
            if (g.page >= 0 && !IsBreakSpace(sc.c)) {
                TextQuad q;
                // bearingY is the bitmap's top above the baseline: baseline 50, bearingY 8 and
                // height 10 give a quad from 48 to 58, reaching 2 below the baseline.
                q.min = {x + g.bearingX, baseline + g.bearingY - g.height};
                q.max = {x + g.bearingX + g.width, baseline + g.bearingY};
                q.u0 = g.u0;
                q.v0 = g.v0;
                q.u1 = g.u1;
                q.v1 = g.v1;
                q.page = g.page;
                q.color = sc.color;
                out.quads.push_back(q);
            }
            x += laid.adv[i];
        }
        y -= line.height;
    }
    out.textSize = {blockW, blockH};
    return out;
}

}  // namespace engine
