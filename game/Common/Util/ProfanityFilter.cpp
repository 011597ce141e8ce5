/*
 * Finds or masks offensive words by running the text through six pattern lists, each compiled into
 * one regular expression when first needed. Both public checks strip Arabic vowel marks first,
 * then take the lists in a fixed order under PCRE2 match limits, and treat a search that cannot
 * finish as a hit. The compiled lists and any test lists share one static state, so replacing the
 * lists must also drop the compiled forms. Spell is separate: it turns a plain word into a pattern
 * that also matches common letter substitutions and spacing.
 */
#include "game/Common/Util/ProfanityFilter.h"

#include <array>
#include <memory>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/text/Pcre2.h"

namespace XQ {

namespace {

using engine::pcre::CodePtr;
using engine::pcre::ErrorText;
using engine::pcre::IsLimitError;

// LimitHit also covers unexpected match errors, so callers need only one cautious path.
enum class Outcome { NoMatch, Match, LimitHit };

// One list compiled as a single alternation, made on first use and kept (the lists never
// change at run time, so compiling on every call would only cost).
struct CompiledList {
    // Kept apart from the code pointer so that a list that yields no code is not tried, and
    // logged, again on every call.
    bool built = false;
    CodePtr code;  // null for an empty list
};

struct FilterState {
    std::optional<ProfanityFilter::WordLists> testLists;
    // Indexed like ListAt: slot i holds the compiled form of list i.
    std::array<CompiledList, 6> compiled;
    bool resetAdded = false;
};

FilterState& State() {
    static FilterState s;
    // ResetLists leaves this flag alone, so the hook is added once however often the lists are
    // reset.
    if (!s.resetAdded) {
        s.resetAdded = true;
        engine::PlayerLoop::AddResetHook([] { ProfanityFilter::ResetLists(); });
    }
    return s;
}

// Test lists, once set, replace all six shipped lists, even where a test list is empty.
const ProfanityFilter::WordLists& ActiveLists() {
    FilterState& s = State();
    return s.testLists ? *s.testLists : ProfanityFilter::ShippedLists();
}

const std::vector<std::string>& ListAt(const ProfanityFilter::WordLists& l, size_t i) {
    switch (i) {
        case 0:
            return l.ar;
        case 1:
            return l.arExact;
        case 2:
            return l.arabeezy;
        case 3:
            return l.arabeezyExact;
        case 4:
            return l.en;
        default:
            return l.other;
    }
}


// The result stays owned by the cached entry and is valid until the lists are set or reset. Null
// tells the caller to skip this list.
pcre2_code* CompiledAt(size_t i) {
    CompiledList& c = State().compiled[i];
    if (c.built) return c.code.get();
    c.built = true;
    const auto& patterns = ListAt(ActiveLists(), i);
    if (patterns.empty()) return nullptr;
    // "(" + p0 + "|" + p1 ... + ")"; a pattern that does not compile is left out (and logged)
    // rather than disabling its whole list.
    std::string alternation = "(";
    bool first = true;
    for (const auto& raw : patterns) {
        std::string p = ProfanityFilter::NormalisePattern(raw);
        std::string why;
        // A trial compile whose result is thrown away; it only decides whether the pattern may
        // join the alternation.
        if (!engine::pcre::Compile(p, 0, &why)) {
            engine::Log::Error("[ProfanityFilter] pattern left out (" + why + "): " + raw);
            continue;
        }
        if (!first) alternation += "|";
        alternation += p;
        first = false;
    }
    alternation += ")";
    // Still true when every pattern was rejected; going on would compile "()", which matches any
    // text.
    if (first) return nullptr;
    std::string why;
    c.code = engine::pcre::Compile(alternation, 0, &why);
    if (!c.code) engine::Log::Error("[ProfanityFilter] list " + std::to_string(i) + " does not compile: " + why);
    return c.code.get();
}

// Bounds the backtracking, so a costly pattern and text end in a limit error instead of stalling
// the caller.
pcre2_match_context* Limits() {
    return engine::pcre::LimitedContext(ProfanityFilter::kMatchLimit, ProfanityFilter::kDepthLimit);
}

Outcome Search(pcre2_code* code, const std::string& text) {
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, Limits());
    pcre2_match_data_free(md);
    // Only the return code matters here, which is why the match data could be freed before it is
    // looked at.
    if (rc >= 0) return Outcome::Match;
    if (rc == PCRE2_ERROR_NOMATCH) return Outcome::NoMatch;
    if (IsLimitError(rc)) return Outcome::LimitHit;
    engine::Log::Error("[ProfanityFilter] match failed: " + ErrorText(rc));
    return Outcome::LimitHit;  // unknown failure: take the safe side
}

// Every match replaced by "****"; nullopt when the limit was hit.
std::optional<std::string> Substitute(pcre2_code* code, const std::string& text) {
    static const char* kMask = "****";
    // A first guess with room for growth, since a mask can be longer than the word. A 100-byte
    // text with 40 one-byte matches becomes 100 - 40 + 160 = 220 bytes, more than the 164
    // reserved, and takes the second attempt.
    std::string out(text.size() + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE outLen = out.size();
        int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                  PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr,
                                  Limits(), reinterpret_cast<PCRE2_SPTR>(kMask), 4,
                                  reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLen);
        if (rc >= 0) {
            // On success outLen leaves out the terminating zero, so this trims the buffer to the
            // text. Without any match the result is an unchanged copy.
            out.resize(outLen);
            return out;
        }
        if (rc == PCRE2_ERROR_NOMEMORY && attempt == 0) {
            out.assign(outLen + 1, '\0');  // outLen holds the size needed
            continue;
        }
        if (!IsLimitError(rc)) engine::Log::Error("[ProfanityFilter] replace failed: " + ErrorText(rc));
        return std::nullopt;
    }
    return std::nullopt;
}

void LogLimit() {
    engine::Log::Warning("[ProfanityFilter] match limit reached; the text is treated as offensive.");
}

}  // namespace

// Dropping these marks lets a word typed with vowels match a pattern written without them. D8 and
// D9 occur only as lead bytes in valid UTF-8, so a byte pair cannot match across two characters.
std::string ProfanityFilter::StripTashkeel(std::string_view text) {
    // U+0617-U+061A are D8 97..D8 9A in UTF-8, U+064B-U+0652 are D9 8B..D9 92.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (i + 1 < text.size()) {
            auto n = static_cast<unsigned char>(text[i + 1]);
            if ((b == 0xD8 && n >= 0x97 && n <= 0x9A) || (b == 0xD9 && n >= 0x8B && n <= 0x92)) {
                // Skips the second byte of the mark; the loop's own step passes the first.
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Stops at the first list that matches or hits the limit; empty text returns before any list is
// compiled.
bool ProfanityFilter::ContainsProfanity(std::string_view text) {
    if (text.empty()) return false;
    std::string stripped = StripTashkeel(text);
    for (size_t i = 0; i < 6; ++i) {
        pcre2_code* code = CompiledAt(i);
        if (!code) continue;
        Outcome o = Search(code, stripped);
        if (o == Outcome::Match) return true;
        if (o == Outcome::LimitHit) {
            LogLimit();
            return true;
        }
    }
    return false;
}

// Each list works on the output of the one before, so later lists see the masks already put in.
// The result has lost its vowel marks even where nothing was masked.
std::string ProfanityFilter::ReplaceProfanity(std::string_view text) {
    if (text.empty()) return {};
    std::string current = StripTashkeel(text);
    for (size_t i = 0; i < 6; ++i) {
        pcre2_code* code = CompiledAt(i);
        if (!code) continue;
        auto replaced = Substitute(code, current);
        if (!replaced) {
            LogLimit();
            // The whole text is masked, because a partly filtered one could still hold a match.
            return "****";
        }
        current = std::move(*replaced);
    }
    return current;
}

void ProfanityFilter::SetListsForTesting(WordLists lists) {
    FilterState& s = State();
    s.testLists = std::move(lists);
    // The compiled forms came from the previous lists and would otherwise go on being used.
    for (auto& c : s.compiled) c = CompiledList{};
}

void ProfanityFilter::ResetLists() {
    FilterState& s = State();
    s.testLists.reset();
    for (auto& c : s.compiled) c = CompiledList{};
}

// Rewrites two lookarounds into forms that accept the same places: "not next to a non-space" is
// true at a space and at either end of the text. This avoids a lookbehind whose alternatives
// differ in length, which PCRE2 may refuse.
std::string ProfanityFilter::NormalisePattern(std::string pattern) {
    auto replaceAll = [&](std::string_view from, std::string_view to) {
        for (size_t pos = pattern.find(from); pos != std::string::npos;
             pos = pattern.find(from, pos + to.size()))
            pattern.replace(pos, from.size(), to);
    };
    replaceAll("(?<=(^|\\s))", "(?<!\\S)");
    replaceAll("(?=($|\\s))", "(?!\\S)");
    return pattern;
}

namespace {

// Decodes one UTF-8 character at i (advancing i); malformed bytes come back as themselves.
char32_t NextChar(std::string_view s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 110 means two bytes, 1110 three, 11110 four. For
    // D8 A7 the length is 2, and (0x18 << 6) | 0x27 gives U+0627.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is read as one byte, so nothing past the end is
    // touched.
    if (i + static_cast<size_t>(len) > s.size()) len = 1;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    i += static_cast<size_t>(len);
    return c;
}

// The reverse of NextChar: U+0627 is below 0x800 and becomes D8 A7.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The letter and what players write in its place.
std::string LetterClass(char32_t c) {
    std::string members;
    auto add = [&](std::u32string_view chars) {
        for (char32_t m : chars) AppendUtf8(members, m);
    };
    // Only lower-case letters get substitutes, so 'a' gives [aA@4] while a capital 'A' falls to
    // the default below and gives [A].
    if (c >= 'a' && c <= 'z') {
        AppendUtf8(members, c);
        AppendUtf8(members, c - 'a' + 'A');
        switch (c) {
            case 'a':
                add(U"@4");
                break;
            case 'b':
                add(U"8");
                break;
            case 'e':
                add(U"3");
                break;
            case 'g':
                add(U"9");
                break;
            case 'h':
                add(U"#");
                break;
            case 'i':
                add(U"1!|");
                break;
            case 'l':
                add(U"1|");
                break;
            case 'o':
                add(U"0");
                break;
            case 's':
                add(U"$5");
                break;
            case 't':
                add(U"7+");
                break;
            case 'z':
                add(U"2");
                break;
            default:
                break;
        }
    } else {
        // These sets include the letter itself, since nothing was added before the switch as it
        // was for Latin letters.
        switch (c) {
            case U'\u0627':
                add(U"\u0627\u0623\u0625\u0622");
                break;  // alef and its hamza forms
            case U'\u0647':
                add(U"\u0647\u0629");
                break;  // heh / teh marbuta
            case U'\u0629':
                add(U"\u0629\u0647");
                break;
            case U'\u064A':
                add(U"\u064A\u0649");
                break;  // yeh / alef maksura
            case U'\u0649':
                add(U"\u0649\u064A");
                break;
            case U'\u0643':
                add(U"\u0643\u06A9");
                break;  // kaf / keheh
            default:
                AppendUtf8(members, c);
                break;
        }
    }
    return "[" + members + "]";
}

}  // namespace

// Builds one unit per letter: its class, then an optional run of special characters. For "ab+"
// with exact off, 'a' gives [aA@4] plus the run, 'b' is last and gives [bB8] without it, and the
// '+' wraps that as (?:[bB8]){1,}, all between \b marks. With exact on, the match must instead
// stand between spaces or the ends of the text.
std::string ProfanityFilter::Spell(std::string_view word, bool exact) {
    const std::string special = std::string(UNICODE_SPECIAL_CHARS) + "*";
    std::string body;
    size_t i = 0;
    while (i < word.size()) {
        char32_t c = NextChar(word, i);
        if (c == ' ') continue;  // the special class between letters already takes spaces
        // Word-boundary patterns end on the last letter: a trailing separator run would only
        // swallow the spacing before the next word.
        bool last = word.find_first_not_of(" +?!", i) == std::string_view::npos;
        std::string unit = LetterClass(c) + (exact || !last ? special : std::string());
        // NextChar has already moved i on, so this is the byte after the letter; the zero at the
        // end of the word means no modifier.
        char mod = i < word.size() ? word[i] : '\0';
        if (mod == '+' || mod == '?' || mod == '!') {
            ++i;
            // The group repeats the whole unit, so where the unit has a special run, separators
            // between repeated letters are accepted too.
            body += "(?:" + unit + (mod == '+' ? "){1,}" : mod == '?' ? "){0,}" : "){2,}");
        } else {
            body += unit;
        }
    }
    return exact ? "(?<!\\S)" + body + "(?!\\S)" : "\\b" + body + "\\b";
}

}  // namespace XQ
