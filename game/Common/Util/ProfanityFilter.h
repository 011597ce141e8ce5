#pragma once
// Tells whether a text a player wrote holds offensive words, and masks them. Six lists of
// regular-expression patterns cover Arabic script, Arabic in Latin letters and digits, English
// and a few other words; each list runs as one alternation (PCRE2, UTF with Unicode classes).
//
// Player text is hostile input: every match runs under a match limit, so a crafted text
// cannot stall the main thread. A text that hits the limit counts as profane and is masked
// whole.
//
//   if (XQ::ProfanityFilter::ContainsProfanity(message)) return;   // refuse to send
//   name = XQ::ProfanityFilter::ReplaceProfanity(name);            // "****" per match
#include <string>
#include <string_view>
#include <vector>

namespace XQ {

class ProfanityFilter {
public:
    // One Arabic letter (the Arabic blocks and presentation forms).
    static constexpr const char* UNICODE_ARABIC =
        "[\\x{0600}-\\x{06FF}\\x{0750}-\\x{077F}\\x{FB50}-\\x{FC3F}\\x{FE70}-\\x{FEFC}]";
    // One Arabic diacritic.
    static constexpr const char* UNICODE_TASHKEEL = "[\\x{0617}-\\x{061A}\\x{064B}-\\x{0652}]";
    // One character that is not an ASCII letter or digit and not Arabic: what may stand
    // between the letters of a disguised word.
    static constexpr const char* UNICODE_SPECIAL_CHARS =
        "[^a-zA-Z0-9\\x{0600}-\\x{06FF}\\x{0750}-\\x{077F}\\x{FB50}-\\x{FC3F}\\x{FE70}-\\x{FEFC}]";

    // Backtracking budget of one match call.
    static constexpr unsigned kMatchLimit = 200'000;
    static constexpr unsigned kDepthLimit = 10'000;

    // True when the text, diacritics removed, matches any list. Empty gives false.
    static bool ContainsProfanity(std::string_view text);
    // The text with diacritics removed and every match replaced by "****".
    static std::string ReplaceProfanity(std::string_view text);

    struct WordLists {
        std::vector<std::string> ar, arExact, arabeezy, arabeezyExact, en, other;
    };
    // The shipped lists.
    static const WordLists& ShippedLists();
    // Tests run on lists of their own; ResetLists (also run by the engine reset) goes back to
    // the shipped ones.
    static void SetListsForTesting(WordLists lists);
    static void ResetLists();

    // Pattern spelling helper (used for the shipped lists): each character becomes a class of
    // itself and its look-alikes followed by UNICODE_SPECIAL_CHARS*; a character followed by
    // '+' may repeat, by '?' may be dropped, by '!' must appear at least twice. `exact`
    // anchors on white space or the text's edges, else on word boundaries (and then the last
    // letter takes no separator run after it).
    static std::string Spell(std::string_view word, bool exact = true);
    // Look-behinds PCRE2 refuses ("(?<=(^|\s))", not fixed length) are rewritten to the
    // equivalent "(?<!\S)"; the look-ahead "(?=($|\s))" becomes "(?!\S)" to match.
    static std::string NormalisePattern(std::string pattern);

private:
    static std::string StripTashkeel(std::string_view text);
};

}  // namespace XQ
