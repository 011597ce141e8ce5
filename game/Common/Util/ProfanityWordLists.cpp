// The shipped word lists of the profanity filter: the shared bad-word lists of the content
// (content/text/BadWords.json, also read by the platform's bad-word filter), each word spelled
// through ProfanityFilter::Spell. A letter followed by '+' may repeat ("fu+ck" also finds
// "fuuuck"), followed by '?' may be dropped. Words of an "exact" list must stand alone between
// white space or the text's edges; the others are anchored on word boundaries.
#include "engine/core/Log.h"
#include "engine/text/WordLists.h"
#include "game/Common/Util/ProfanityFilter.h"

namespace XQ {

namespace {

std::vector<std::string>* Target(ProfanityFilter::WordLists& l, const std::string& name) {
    if (name == "ar") return &l.ar;
    if (name == "arExact") return &l.arExact;
    if (name == "arabeezy") return &l.arabeezy;
    if (name == "arabeezyExact") return &l.arabeezyExact;
    if (name == "en") return &l.en;
    if (name == "other") return &l.other;
    return nullptr;
}

ProfanityFilter::WordLists Build() {
    ProfanityFilter::WordLists l;
    for (const auto& list : engine::WordLists::BadWords()) {
        auto* into = Target(l, list.name);
        if (!into) {
            engine::Log::Warning("[ProfanityFilter] word list \"" + list.name + "\" is not one of the filter's; left out");
            continue;
        }
        for (const auto& w : list.words) into->push_back(ProfanityFilter::Spell(w, list.exact));
    }
    return l;
}

}  // namespace

const ProfanityFilter::WordLists& ProfanityFilter::ShippedLists() {
    // Kept once read; read again while it came out empty (a content folder without the lists).
    static WordLists lists;
    if (lists.ar.empty() && lists.en.empty() && lists.arabeezy.empty() && lists.other.empty()) lists = Build();
    return lists;
}

}  // namespace XQ
