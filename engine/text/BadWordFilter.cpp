/*
 * Finds listed words, web addresses and overlong runs of capitals or punctuation in a text, using
 * PCRE2 patterns that are built on first use and kept in one static state. WordPattern turns each
 * list entry into a pattern and Words joins them into one. Find runs the checks asked for through
 * Collect, then sorts the byte ranges and drops overlaps; Contains, Mark and Replace all work from
 * its result. Changing the lists throws away only the compiled word pattern.
 */
#include "engine/text/BadWordFilter.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/text/Pcre2.h"
#include "engine/text/Utf8.h"

namespace engine {

namespace {

using pcre::CodePtr;

// What may be slipped between the letters of a listed word: punctuation, symbols, diacritics
// and the Arabic stretching stroke, not spaces (a space would join two harmless words into a
// listed one).
constexpr const char* kBetween = "[\\p{P}\\p{S}\\p{Mn}\\x{0640}]*";
// Whole words: no letter or digit right before or after.
constexpr const char* kBefore = "(?<![\\p{L}\\p{N}])";
constexpr const char* kAfter = "(?![\\p{L}\\p{N}])";

constexpr const char* kDomainPattern =
    "(?:https?://|www\\.)[^\\s<>]+"
    "|(?<![\\p{L}\\p{N}@.-])[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?"
    "(?:\\.[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?)*"
    "\\.(?:com|net|org|info|biz|io|gg|me|co|app|dev|xyz|online|site|store|shop|tv|ly|ru|de|uk|fr|sa|ae|eg|kw|"
    "qa|"
    "tk|ml|ga|cf)(?![\\p{L}\\p{N}])(?:/[^\\s<>]*)?";

std::string Quote(char32_t c) {
    // Letters, digits and anything else as an escaped code point: list words never become
    // pattern syntax.
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(c));
    return buf;
}

struct FilterState {
    bool resetAdded = false;
    std::optional<std::vector<WordList>> testLists;
    // Kept apart from words being null, because null also stands for empty lists or a failed
    // compile, and neither is tried again until the lists change.
    bool wordsBuilt = false;
    CodePtr words;
    CodePtr domains;
    CodePtr capitals;  // built per limit
    // No real limit is negative, since Find clamps them to 0, so -1 forces the first build.
    int capitalsLimit = -1;
    CodePtr punctuation;
    int punctuationLimit = -1;
};

FilterState& F() {
    static FilterState s;
    if (!s.resetAdded) {
        // Set before the hook is added: ResetLists calls F itself, and the flag keeps that from
        // adding another hook.
        s.resetAdded = true;
        PlayerLoop::AddResetHook([] { BadWordFilter::ResetLists(); });
    }
    return s;
}

CodePtr Compile(const std::string& pattern, const char* what) {
    std::string why;
    CodePtr c = pcre::Compile(pattern, PCRE2_CASELESS, &why);
    // A null result only switches that one check off, as Collect treats it as having no matches.
    if (!c) Log::Error(std::string("[BadWordFilter] ") + what + " left out (" + why + ")");
    return c;
}

pcre2_code* Words() {
    auto& s = F();
    if (s.wordsBuilt) return s.words.get();
    s.wordsBuilt = true;
    const auto& lists = s.testLists ? *s.testLists : WordLists::BadWords();
    std::string alternation;
    for (const auto& l : lists)
        for (const auto& w : l.words) {
            std::string p = BadWordFilter::WordPattern(w);
            // An entry made only of marks gives an empty pattern, which as an alternative would
            // match with no text at all.
            if (p.empty()) continue;
            if (!alternation.empty()) alternation += "|";
            alternation += p;
        }
    if (alternation.empty()) return nullptr;
    s.words = Compile(std::string(kBefore) + "(?:" + alternation + ")" + kAfter, "the word lists");
    return s.words.get();
}

pcre2_code* Domains() {
    auto& s = F();
    if (!s.domains) s.domains = Compile(kDomainPattern, "the domain check");
    return s.domains.get();
}

pcre2_code* RunOf(CodePtr& slot, int& builtFor, int limit, const char* cls, const char* what) {
    if (builtFor != limit) {
        builtFor = limit;
        // A limit of 3 gives {4,}, so three in a row pass and four are found. The pattern is
        // rebuilt only when the limit changes.
        slot = Compile(std::string(cls) + "{" + std::to_string(limit + 1) + ",}", what);
    }
    return slot.get();
}

// The capitals of the scripts players shout in: Latin (with Latin-1), Greek and Cyrillic.
char32_t LowerCase(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

enum class Outcome { Done, LimitHit };

// Every match of `code` in `text`, appended as findings of `kind`.
Outcome Collect(pcre2_code* code, std::string_view text, BadWordFilter::Kind kind,
                std::vector<BadWordFilter::Finding>& out) {
    if (!code) return Outcome::Done;
    struct Data {
        pcre2_match_data* data;
        explicit Data(pcre2_code* c) : data(pcre2_match_data_create_from_pattern(c, nullptr)) {}
        ~Data() { pcre2_match_data_free(data); }
    } m(code);
    pcre2_match_context* limits =
        pcre::LimitedContext(BadWordFilter::kMatchLimit, BadWordFilter::kDepthLimit);
    size_t at = 0;
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    while (at <= text.size()) {
        // Passes the whole text with a start offset, not a cut piece, so the look-behind checks
        // still see the character before.
        int rc = pcre2_match(code, subject, text.size(), at, 0, m.data, limits);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) return Outcome::LimitHit;  // the limits, or anything else going wrong
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m.data);
        size_t b = ov[0], e = ov[1];
        if (e > b) out.push_back({b, e, kind});
        // After an empty match the search moves on by a byte, then past UTF-8 continuation bytes
        // to the next character, so it can't stall or start inside one.
        at = e > b ? e : e + 1;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return Outcome::Done;
}

}  // namespace

std::string BadWordFilter::WordPattern(std::string_view word) {
    std::u32string w = Utf8::Decode(word);
    std::string body;
    bool first = true;
    for (size_t i = 0; i < w.size(); ++i) {
        char32_t c = w[i];
        if (c == U' ') {
            body += "\\s+";  // a listed phrase: its words apart by any white space
            first = true;
            continue;
        }
        if (c == U'+' || c == U'?' || c == U'!') continue;  // a stray mark with no letter before it
        char32_t mod = i + 1 < w.size() ? w[i + 1] : 0;
        // The separators go before each letter but a word's first, so punctuation in front stays
        // outside the finding. They sit inside the repeated group: "ab+" also matches "a-b.b".
        std::string unit = (first ? std::string() : std::string(kBetween)) + Quote(c);
        first = false;
        if (mod == U'+')
            body += "(?:" + unit + ")+";
        else if (mod == U'?')
            body += "(?:" + unit + ")*";
        else if (mod == U'!')
            body += "(?:" + unit + "){2,}";
        else
            body += unit;
    }
    return body;
}

std::vector<BadWordFilter::Finding> BadWordFilter::Find(std::string_view text, const BadWordChecks& checks) {
    std::vector<Finding> all;
    if (text.empty()) return all;
    auto& s = F();
    bool limitHit = false;
    auto run = [&](pcre2_code* code, Kind kind) {
        if (Collect(code, text, kind, all) == Outcome::LimitHit) limitHit = true;
    };
    // Domains first, so a listed word inside an address is one finding with it.
    if (checks.domains) run(Domains(), Kind::Domain);
    if (checks.words) run(Words(), Kind::Word);
    if (checks.capitals)
        run(RunOf(s.capitals, s.capitalsLimit, std::max(0, checks.maxCapitalsInARow), "\\p{Lu}",
                  "the capitals check"),
            Kind::Capitals);
    if (checks.punctuation)
        run(RunOf(s.punctuation, s.punctuationLimit, std::max(0, checks.maxPunctuationInARow), "\\p{P}",
                  "the punctuation check"),
            Kind::Punctuation);
    // When a search was cut short, the whole text counts as one listed word rather than passing
    // unchecked, so Replace masks all of it.
    if (limitHit) return {Finding{0, text.size(), Kind::Word}};
    // Earliest first; of two starting together the longer; later overlapping ones dropped.
    std::stable_sort(all.begin(), all.end(), [](const Finding& a, const Finding& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
    });
    std::vector<Finding> out;
    // Ranges 0-8, 0-4, 6-10 and 10-12 leave 0-8 and 10-12; ranges that only touch are both kept.
    for (const auto& f : all)
        if (out.empty() || f.begin >= out.back().end) out.push_back(f);
    return out;
}

bool BadWordFilter::Contains(std::string_view text, const BadWordChecks& checks) {
    return !Find(text, checks).empty();
}

std::string BadWordFilter::Mark(std::string_view text, std::string_view before, std::string_view after,
                                const BadWordChecks& checks) {
    std::string out;
    size_t at = 0;
    for (const auto& f : Find(text, checks)) {
        out.append(text.substr(at, f.begin - at));
        out.append(before);
        out.append(text.substr(f.begin, f.end - f.begin));
        out.append(after);
        at = f.end;
    }
    out.append(text.substr(at));
    return out;
}

std::string BadWordFilter::Replace(std::string_view text, char32_t replacement, const BadWordChecks& checks) {
    std::string out;
    size_t at = 0;
    for (const auto& f : Find(text, checks)) {
        out.append(text.substr(at, f.begin - at));
        std::u32string piece = Utf8::Decode(text.substr(f.begin, f.end - f.begin));
        switch (f.kind) {
            case Kind::Word:
            case Kind::Domain:
                // One replacement for each code point rather than byte, so "bad" with '*' gives
                // "***"; separators inside the word are masked too.
                for (size_t i = 0; i < piece.size(); ++i) Utf8::Append(out, replacement);
                break;
            case Kind::Capitals:
                for (char32_t c : piece) Utf8::Append(out, LowerCase(c));
                break;
            case Kind::Punctuation:
                // A run keeps only its first mark: "!!!!" becomes "!".
                if (!piece.empty()) Utf8::Append(out, piece.front());
                break;
        }
        at = f.end;
    }
    out.append(text.substr(at));
    return out;
}

void BadWordFilter::SetListsForTesting(std::vector<WordList> lists) {
    auto& s = F();
    s.testLists = std::move(lists);
    // Makes the next Words call compile from the new lists.
    s.wordsBuilt = false;
    s.words.reset();
}

void BadWordFilter::ResetLists() {
    auto& s = F();
    s.testLists.reset();
    s.wordsBuilt = false;
    s.words.reset();
}

}  // namespace engine
