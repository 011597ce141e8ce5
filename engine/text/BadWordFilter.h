#pragma once
// The platform's bad-word filter for player text (chat messages). It finds:
//  - words of the shared bad-word lists (engine/text/WordLists.h), in any letter case, with
//    punctuation or symbols slipped between their letters ("f.u.c.k"), as whole words;
//  - domains and web addresses ("www.example.com", "http://...", "shop.example.net");
//  - shouting: more than `maxCapitalsInARow` capital letters in a row;
//  - punctuation floods: more than `maxPunctuationInARow` punctuation marks in a row.
// Each finding can be marked with given rich-text tags, or replaced: words and domains by the
// replacement character (one per character), shouting by its lower-case form, a flood by its
// first mark.
// Shouting is lowered for Latin, Greek and Cyrillic capitals; others stay as they are.
//
//   if (engine::BadWordFilter::Contains(text)) input = engine::BadWordFilter::Mark(text, "<b><color=red>",
//   "</color></b>"); shown = engine::BadWordFilter::Replace(text);
//
// Player text is hostile: every match runs under a match limit, and a text that hits it is
// one word finding over the whole text. Main thread only (compiled patterns are cached).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/WordLists.h"

namespace engine {

struct BadWordChecks {
    bool words = true;
    bool domains = true;
    bool capitals = true;
    bool punctuation = true;
    int maxCapitalsInARow = 5;
    int maxPunctuationInARow = 3;
    static BadWordChecks All() { return {}; }
};

class BadWordFilter {
public:
    enum class Kind { Word, Domain, Capitals, Punctuation };
    struct Finding {
        size_t begin = 0;  // byte offsets into the text
        size_t end = 0;
        Kind kind = Kind::Word;
    };

    static constexpr unsigned kMatchLimit = 200'000;
    static constexpr unsigned kDepthLimit = 10'000;

    // Findings in text order, never overlapping.
    static std::vector<Finding> Find(std::string_view text, const BadWordChecks& checks = {});
    static bool Contains(std::string_view text, const BadWordChecks& checks = {});
    static std::string Mark(std::string_view text, std::string_view before, std::string_view after,
                            const BadWordChecks& checks = {});
    static std::string Replace(std::string_view text, char32_t replacement = U'*',
                               const BadWordChecks& checks = {});

    // The pattern a list word becomes (exposed for the tests of its spelling).
    static std::string WordPattern(std::string_view word);
    // Tests run on lists of their own; ResetLists (also run by the engine reset) goes back to
    // the shared ones.
    static void SetListsForTesting(std::vector<WordList> lists);
    static void ResetLists();
};

}  // namespace engine
