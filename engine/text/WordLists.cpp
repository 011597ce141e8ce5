/*
 * Loads named word lists from a JSON resource and keeps them until a reset. BadWords reads the
 * resource on first use and hands its text to Parse, which checks it strictly and returns either
 * the complete lists or a reason. The result lives in one shared state, which Reset empties so
 * that the next BadWords call reads again.
 */
#include "engine/text/WordLists.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"

namespace engine {

namespace {
struct ListsState {
    bool loaded = false;
    bool resetAdded = false;
    std::vector<WordList> lists;
};
ListsState& L() {
    static ListsState s;
    if (!s.resetAdded) {
        // Reset does not clear this flag, so the hook is added once. It is set before the hook is
        // added, so a Reset running from inside that call could not add a second one.
        s.resetAdded = true;
        PlayerLoop::AddResetHook([] { WordLists::Reset(); });
    }
    return s;
}
}  // namespace

std::optional<std::vector<WordList>> WordLists::Parse(std::string_view text, std::string* why) {
    // `why` may be null, and is written on failure alone.
    auto fail = [why](std::string reason) -> std::optional<std::vector<WordList>> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // The last argument turns exceptions off; bad JSON comes back as a discarded value instead.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    auto lists = j.find("lists");
    if (lists == j.end() || !lists->is_array()) return fail("no \"lists\" array");
    std::vector<WordList> out;
    for (const auto& l : *lists) {
        // Earlier lists have all been added by now, so out.size() is the zero-based index of this
        // one.
        std::string at = "list " + std::to_string(out.size());
        if (!l.is_object()) return fail(at + " is not an object");
        auto name = l.find("name");
        auto words = l.find("words");
        if (name == l.end() || !name->is_string() || name->get<std::string>().empty())
            return fail(at + " has no name");
        if (words == l.end() || !words->is_array()) return fail(at + " has no \"words\" array");
        WordList w;
        w.name = name->get<std::string>();
        auto exact = l.find("exact");
        if (exact != l.end() && !exact->is_boolean()) return fail(at + ": \"exact\" is not true or false");
        // A list without "exact" counts as exact.
        w.exact = exact == l.end() || exact->get<bool>();
        for (const auto& word : *words) {
            if (!word.is_string() || word.get<std::string>().empty())
                return fail(at + " (" + w.name + ") holds a word that is not a non-empty text");
            w.words.push_back(word.get<std::string>());
        }
        out.push_back(std::move(w));
    }
    // One bad entry refuses the whole text, while an empty "lists" array succeeds with no lists.
    return out;
}

const std::vector<WordList>& WordLists::BadWords() {
    auto& s = L();
    if (s.loaded) return s.lists;
    // Set before reading, so a missing or refused resource is logged once and not read again until
    // Reset. The returned reference is to the shared vector, whose contents a Reset clears.
    s.loaded = true;
    s.lists.clear();
    auto text = Resources::ReadText(kBadWordsPath);
    if (!text) {
        Log::Error(std::string("[WordLists] ") + kBadWordsPath + " not found: no bad words are known");
        return s.lists;
    }
    std::string why;
    auto lists = Parse(*text, &why);
    if (!lists) {
        Log::Error(std::string("[WordLists] ") + kBadWordsPath + " refused: " + why);
        return s.lists;
    }
    s.lists = std::move(*lists);
    return s.lists;
}

void WordLists::Reset() {
    auto& s = L();
    s.loaded = false;
    s.lists.clear();
}

}  // namespace engine
