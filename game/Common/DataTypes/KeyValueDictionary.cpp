/*
 * Implements the look-ups and edits of the entry list as linear searches from the front, so each
 * costs time in proportion to its length.
 */
#include "game/Common/DataTypes/KeyValueDictionary.h"

#include <algorithm>

namespace XQ::Common {

// Text "x" under key "a" gives "a=x", the number 5 gives "a=5" and null gives "a=".
std::string KeyValueDictionary::KeyValueEntry::ToString() const {
    // A text value shows as itself, not as a quoted JSON string.
    std::string value = Value.is_string() ? Value.get<std::string>() : (Value.is_null() ? "" : Value.dump());
    return Key + "=" + value;
}

KeyValueDictionary::KeyValueDictionary(const std::map<std::string, engine::Json>& dictionary) {
    for (const auto& [k, v] : dictionary) List.emplace_back(k, v);
}

bool KeyValueDictionary::Remove(const KeyValueEntry& entry) {
    auto it = std::find(List.begin(), List.end(), entry);
    if (it == List.end()) return false;
    // Erasing shifts the later entries down, so pointers obtained from Get must not be kept across
    // it.
    List.erase(it);
    return true;
}

bool KeyValueDictionary::Contains(const KeyValueEntry& entry) const {
    return std::find(List.begin(), List.end(), entry) != List.end();
}

const KeyValueDictionary::KeyValueEntry* KeyValueDictionary::Get(std::string_view key) const {
    for (const auto& e : List)
        if (e.Key == key) return &e;
    return nullptr;
}

// The pointer leads into List itself: writing through it changes the stored entry, and adding
// entries may invalidate it.
KeyValueDictionary::KeyValueEntry* KeyValueDictionary::Get(std::string_view key) {
    for (auto& e : List)
        if (e.Key == key) return &e;
    return nullptr;
}

void KeyValueDictionary::Set(std::string_view, KeyValueEntry entry) {
    List.push_back(std::move(entry));
}

}  // namespace XQ::Common
