/*
 * Searches and edits a list of text pairs by scanning from the front; Remove and Contains match
 * key and value together, Get the key alone.
 */
#include "game/Common/DataTypes/StringKeyValueDict.h"

#include <algorithm>

namespace XQ::Common {

bool StringKeyValueDict::Remove(const StringKeyValueEntry& entry) {
    auto it = std::find(List.begin(), List.end(), entry);
    if (it == List.end()) return false;
    List.erase(it);
    return true;
}

bool StringKeyValueDict::Contains(const StringKeyValueEntry& entry) const {
    return std::find(List.begin(), List.end(), entry) != List.end();
}

// The result points into List, so adding or removing entries may leave it dangling.
const StringKeyValueDict::StringKeyValueEntry* StringKeyValueDict::Get(std::string_view key) const {
    for (const auto& e : List)
        if (e.Key == key) return &e;
    return nullptr;
}

void StringKeyValueDict::Set(std::string_view, StringKeyValueEntry entry) {
    List.push_back(std::move(entry));
}

}  // namespace XQ::Common
