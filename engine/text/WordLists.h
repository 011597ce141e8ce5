#pragma once
// Word lists kept as content (content/text/BadWords.json) so that every filter of player text
// reads the same words:
//   {"lists": [{"name": "en", "exact": false, "words": ["fu+ck", ...]}, ...]}
// A list name may appear more than once; order is kept. In a word, a letter followed by '+'
// may repeat, by '?' may be dropped, by '!' must appear at least twice. An exact word stands
// alone between white space or the text's edges; the others are found at word boundaries.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct WordList {
    std::string name;
    bool exact = true;
    std::vector<std::string> words;
};

class WordLists {
public:
    static constexpr const char* kBadWordsPath = "text/BadWords.json";
    // The lists of content/text/BadWords.json, read on first use and after a reset; a missing or
    // malformed file logs one error and gives no lists.
    static const std::vector<WordList>& BadWords();
    // The lists of a file's text, or the reason it was refused.
    static std::optional<std::vector<WordList>> Parse(std::string_view text, std::string* why);
    static void Reset();
};

}  // namespace engine
