/*
 * Turns logical (typed) text into the left-to-right order in which it is drawn. Prepare first
 * drops marks and swaps digits; NeedsBidi then decides whether order and letter shapes change at
 * all. If so, the text is cut at '\n', a Paragraph shapes each piece with FriBidi while it is
 * still in logical order, and Line reorders a range of it. Wrapping picks its breaks in logical
 * order and calls Line per line, since reordering first would put the end of a right-to-left
 * sentence on the first line.
 */
#include "engine/text/RtlText.h"

#include <fribidi.h>

#include <algorithm>

#include "engine/text/Utf8.h"

namespace engine {

namespace {

constexpr char32_t kArabicIndicZero = 0x0660;
constexpr char32_t kEasternArabicIndicZero = 0x06F0;

// These ranges hold letters already in a joined or ligature form. NeedsShaping skips them and
// NeedsBidi takes them as a sign of display order, so a shaped text passes through unreversed
// unless a logical letter is left in it.
bool IsPresentationForm(char32_t c) {
    return (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool InArabicBlocks(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF);
}

// Harakat and other combining marks of the Arabic blocks.
bool IsArabicMark(char32_t c) {
    // The block test spares accents of other scripts, such as U+0301, which are NSM too.
    return InArabicBlocks(c) && fribidi_get_bidi_type(c) == FRIBIDI_TYPE_NSM;
}

// A right-to-left letter still in logical (typed) form.
bool IsLogicalRtlLetter(char32_t c) {
    return FRIBIDI_IS_RTL_LETTER(fribidi_get_bidi_type(c)) && !IsPresentationForm(c);
}

bool IsArabicLetterType(char32_t c) {
    return fribidi_get_bidi_type(c) == FRIBIDI_TYPE_AL;
}

// Reads both Arabic digit sets: U+0663 and U+06F3 each give 3. Anything else, '3' included, gives
// -1.
int LatinDigitValue(char32_t c) {
    if (c >= kArabicIndicZero && c <= kArabicIndicZero + 9) return static_cast<int>(c - kArabicIndicZero);
    if (c >= kEasternArabicIndicZero && c <= kEasternArabicIndicZero + 9)
        return static_cast<int>(c - kEasternArabicIndicZero);
    return -1;
}

// Drops marks and picks the digit form. `contextAllowed` is false for a text already in
// display form: its order is visual, so "the letters before" means nothing any more.
std::u32string Prepare(std::u32string_view in, const RtlOptions& o, bool contextAllowed) {
    std::u32string out;
    out.reserve(in.size());
    bool arabicBefore = o.rtlContext;
    for (char32_t c : in) {
        if (!o.showDiacritics && IsArabicMark(c)) continue;
        if (c == '\n') arabicBefore = o.rtlContext;
        FriBidiCharType t = fribidi_get_bidi_type(c);
        // Digits, spaces and punctuation leave the context as it was. Under DigitForm::Context, an
        // Arabic letter, 5, 'a', 5 turns the first 5 into U+0665, while the second follows a Latin
        // letter and stays.
        if (FRIBIDI_IS_LETTER(t) && FRIBIDI_IS_STRONG(t))
            arabicBefore = IsArabicLetterType(c) || FRIBIDI_IS_RTL(t);
        switch (o.digits) {
            case DigitForm::Latin:
                if (int v = LatinDigitValue(c); v >= 0) c = U'0' + static_cast<char32_t>(v);
                break;
            case DigitForm::ArabicIndic:
                if (c >= U'0' && c <= U'9') c = kArabicIndicZero + (c - U'0');
                break;
            case DigitForm::Context:
                if (contextAllowed && c >= U'0' && c <= U'9' && arabicBefore)
                    c = kArabicIndicZero + (c - U'0');
                break;
        }
        out.push_back(c);
    }
    return out;
}

bool NeedsShaping(std::u32string_view s) {
    return std::any_of(s.begin(), s.end(), [](char32_t c) { return IsLogicalRtlLetter(c); });
}

// Whether the prepared text goes through the bidi step: it has letters to shape, or, with no
// Arabic letter at all, Arabic-Indic digits whose runs and the neutrals between them are ordered
// right to left ("١ ٢" shows as "٢ ١"). A text holding presentation forms is already in display
// order and is left as it is.
bool NeedsBidi(std::u32string_view original, std::u32string_view prepared) {
    if (NeedsShaping(original)) return true;
    if (std::any_of(original.begin(), original.end(), [](char32_t c) { return IsPresentationForm(c); }))
        return false;
    // Looks at the prepared text because Prepare may have just made the digits, as with "1 2"
    // under DigitForm::ArabicIndic. The U+06F0 digits have the European number type and do not
    // count.
    return std::any_of(prepared.begin(), prepared.end(),
                       [](char32_t c) { return fribidi_get_bidi_type(c) == FRIBIDI_TYPE_AN; });
}

// One paragraph, analysed and shaped in logical order.
struct Paragraph {
    // The vectors run index for index with the text, and shaping keeps the length: a lam-alef pair
    // becomes one ligature and one FRIBIDI_CHAR_FILL. ConvertWrappedLines relies on this to share
    // one index between `str` and its own text.
    std::vector<FriBidiChar> str;
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    std::vector<FriBidiArabicProp> joining;
    FriBidiParType dir = FRIBIDI_PAR_RTL;
    bool ok = false;

    Paragraph(std::u32string_view text, FriBidiParType requested) : dir(requested) {
        const auto n = static_cast<FriBidiStrIndex>(text.size());
        str.assign(text.begin(), text.end());
        types.resize(text.size());
        brackets.resize(text.size());
        levels.resize(text.size());
        joining.resize(text.size());
        if (n == 0) {
            ok = true;
            return;
        }
        fribidi_get_bidi_types(str.data(), n, types.data());
        fribidi_get_bracket_types(str.data(), n, types.data(), brackets.data());
        // FRIBIDI_PAR_ON is resolved here: `dir` comes back as the direction found, and Line
        // reuses it. The order of calls matters, as the shaper needs the levels and the joining
        // types.
        if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data()) == 0)
            return;
        fribidi_get_joining_types(str.data(), n, joining.data());
        fribidi_join_arabic(types.data(), n, levels.data(), joining.data());
        fribidi_shape(
            FRIBIDI_FLAG_SHAPE_MIRRORING | FRIBIDI_FLAG_SHAPE_ARAB_PRES | FRIBIDI_FLAG_SHAPE_ARAB_LIGA,
            levels.data(), n, joining.data(), str.data());
        ok = true;
    }

    // Characters [off, off + len) in visual order; ligature fillers removed.
    std::u32string Line(size_t off, size_t len) {
        std::u32string out;
        if (len == 0) return out;
        // Reordering works in place, so it gets a copy and `str` stays logical for the next line.
        // A failed call may leave the copy half changed, hence the second assignment.
        std::vector<FriBidiChar> visual = str;
        if (ok && fribidi_reorder_line(FRIBIDI_FLAG_REORDER_NSM, types.data(),
                                       static_cast<FriBidiStrIndex>(len), static_cast<FriBidiStrIndex>(off),
                                       dir, levels.data(), visual.data(), nullptr) == 0)
            visual = str;
        out.reserve(len);
        for (size_t i = off; i < off + len; ++i)
            if (visual[i] != FRIBIDI_CHAR_FILL) out.push_back(visual[i]);
        return out;
    }
};

// With FRIBIDI_PAR_ON the first strong letter of a paragraph sets its direction; `rtlContext` then
// matters just for digits in Prepare.
FriBidiParType Direction(const RtlOptions& o) {
    if (o.autoDirection) return FRIBIDI_PAR_ON;
    return o.rtlContext ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
}

template <class Fn>
void ForEachParagraph(std::u32string_view text, Fn fn) {
    // The pieces exclude the '\n', and the flag says whether one followed. "a\n" gives "a" with
    // true, then "" with false; an empty text gives one empty piece.
    size_t start = 0;
    while (true) {
        size_t nl = text.find(U'\n', start);
        fn(text.substr(start, nl == std::u32string_view::npos ? std::u32string_view::npos : nl - start),
           nl != std::u32string_view::npos);
        if (nl == std::u32string_view::npos) break;
        start = nl + 1;
    }
}

std::u32string ConvertU32(std::u32string_view text, const RtlOptions& o) {
    // A text with no logical right-to-left letter, such as "12", keeps its digits under
    // DigitForm::Context.
    std::u32string prepared = Prepare(text, o, NeedsShaping(text));
    if (!NeedsBidi(text, prepared)) return prepared;
    std::u32string out;
    out.reserve(prepared.size());
    ForEachParagraph(prepared, [&](std::u32string_view para, bool newline) {
        Paragraph p(para, Direction(o));
        out += p.Line(0, para.size());
        if (newline) out.push_back(U'\n');
    });
    return out;
}

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x00A0 || c == 0x3000;
}

}  // namespace

// With `arabicIndicDigits` false, Arabic digits are turned into Latin ones, not left alone.
std::string RtlText::Fix(std::string_view text, bool showDiacritics, bool arabicIndicDigits) {
    RtlOptions o;
    o.showDiacritics = showDiacritics;
    o.digits = arabicIndicDigits ? DigitForm::ArabicIndic : DigitForm::Latin;
    return Convert(text, o);
}

std::string RtlText::Convert(std::string_view text, DigitForm digits, bool rtlContext, bool showDiacritics) {
    RtlOptions o;
    o.digits = digits;
    o.rtlContext = rtlContext;
    o.showDiacritics = showDiacritics;
    return Convert(text, o);
}

std::string RtlText::Convert(std::string_view text, const RtlOptions& options) {
    if (text.empty()) return {};
    return Utf8::Encode(ConvertU32(Utf8::Decode(text), options));
}

std::string RtlText::FixArabic(std::string_view text, bool showDiacritics, DigitForm digits) {
    RtlOptions o;
    o.showDiacritics = showDiacritics;
    o.digits = digits;
    o.autoDirection = true;
    return Convert(text, o);
}

std::vector<std::string> RtlText::ConvertWrappedLines(std::string_view text, float width, Font* font,
                                                      int size, FontStyle style, DigitForm digits,
                                                      bool rtlContext, bool showDiacritics) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    // Owns the default font while the raw pointer is in use.
    std::shared_ptr<Font> keep;
    if (!font) {
        keep = Font::Default();
        font = keep.get();
    }
    RtlOptions o;
    o.digits = digits;
    o.rtlContext = rtlContext;
    o.showDiacritics = showDiacritics;
    std::u32string all = Utf8::Decode(text);
    std::u32string prepared = Prepare(all, o, NeedsShaping(all));
    const bool shape = NeedsBidi(all, prepared);
    ForEachParagraph(prepared, [&](std::u32string_view para, bool) {
        Paragraph p(para, Direction(o));
        if (!shape) {  // already in display order: only break it
            p.ok = false;
        }
        const size_t n = para.size();
        if (n == 0) {
            // A blank line in the text stays a blank line in the result.
            lines.emplace_back();
            return;
        }
        // Widths are measured on the shaped (joined) forms: that is what gets drawn.
        std::vector<float> adv(n);
        for (size_t i = 0; i < n; ++i)
            adv[i] = p.str[i] == FRIBIDI_CHAR_FILL
                         ? 0.0f
                         : font->Advance(static_cast<char32_t>(p.str[i]), size, style);
        // Takes a logical range and trims the spaces at both its ends, so spaces at a break are
        // not drawn; a range of spaces gives an empty line.
        auto emit = [&](size_t s, size_t e) {
            while (s < e && IsSpace(para[s])) ++s;
            while (e > s && IsSpace(para[e - 1])) --e;
            lines.push_back(Utf8::Encode(shape ? p.Line(s, e - s) : std::u32string(para.substr(s, e - s))));
        };
        size_t lineStart = 0;
        float lineWidth = 0.0f;
        size_t i = 0;
        while (i < n) {
            // Next word [i, j) and the spaces after it [j, k).
            size_t j = i;
            while (j < n && !IsSpace(para[j])) ++j;
            size_t k = j;
            while (k < n && IsSpace(para[k])) ++k;
            float wordW = 0.0f;
            for (size_t q = i; q < j; ++q) wordW += adv[q];
            float spaceW = 0.0f;
            for (size_t q = j; q < k; ++q) spaceW += adv[q];
            // Spaces after the word do not count against the width. At width 100, words of 60 and
            // 50 with a space of 5 give 65 + 50 = 115, so the second starts a new line. `i >
            // lineStart` prevents an empty line before a first word that is too wide.
            if (lineWidth + wordW > width && i > lineStart) {
                emit(lineStart, i);
                lineStart = i;
                lineWidth = 0.0f;
            }
            // With a width of 0 or less, words stay whole and the test above puts them one to a
            // line.
            if (wordW > width && width > 0.0f) {
                // A word wider than the line: split it, keeping marks with their letters.
                size_t q = i;
                float w = lineWidth;
                while (q < j) {
                    size_t r = q + 1;
                    while (r < j && (fribidi_get_bidi_type(para[r]) == FRIBIDI_TYPE_NSM ||
                                     p.str[r] == FRIBIDI_CHAR_FILL))
                        ++r;
                    float cw = 0.0f;
                    for (size_t t = q; t < r; ++t) cw += adv[t];
                    // `q > lineStart` puts at least one letter on a line however narrow it is, so
                    // the loop moves on. At width 25, five letters of 10 split as 2, 2 and 1.
                    if (w + cw > width && q > lineStart) {
                        emit(lineStart, q);
                        lineStart = q;
                        w = 0.0f;
                    }
                    w += cw;
                    q = r;
                }
                // The last piece stays open, so following words can still join its line.
                lineWidth = w + spaceW;
            } else {
                lineWidth += wordW + spaceW;
            }
            i = k;
        }
        emit(lineStart, n);
    });
    return lines;
}

std::string RtlText::ConvertWrapped(std::string_view text, float width, Font* font, int size, FontStyle style,
                                    DigitForm digits, bool rtlContext, bool showDiacritics) {
    auto lines = ConvertWrappedLines(text, width, font, size, style, digits, rtlContext, showDiacritics);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Tested by index and not by an empty `out`, so leading blank lines survive. Wrapped
        // breaks and the text's own look the same afterwards.
        if (i) out.push_back('\n');
        out += lines[i];
    }
    return out;
}

// Unlike NeedsShaping, this counts presentation forms too, and digits of the Arabic number type:
// U+0660 is right-to-left here, U+06F0 is not.
bool RtlText::IsRtlCharacter(char32_t c) {
    FriBidiCharType t = fribidi_get_bidi_type(c);
    if (FRIBIDI_IS_RTL_LETTER(t)) return true;
    return t == FRIBIDI_TYPE_AN && InArabicBlocks(c);
}

bool RtlText::HasRtlCharacters(std::string_view text) {
    for (char32_t c : Utf8::Decode(text))
        if (IsRtlCharacter(c)) return true;
    return false;
}

std::string RtlText::DigitsToLatin(std::string_view text) {
    std::u32string s = Utf8::Decode(text);
    for (char32_t& c : s)
        if (int v = LatinDigitValue(c); v >= 0) c = U'0' + static_cast<char32_t>(v);
    return Utf8::Encode(s);
}

// Just ASCII digits change; U+06F0 digits stay, and the order is untouched, unlike in Convert.
std::string RtlText::DigitsToArabicIndic(std::string_view text) {
    std::u32string s = Utf8::Decode(text);
    for (char32_t& c : s)
        if (c >= U'0' && c <= U'9') c = kArabicIndicZero + (c - U'0');
    return Utf8::Encode(s);
}

}  // namespace engine
