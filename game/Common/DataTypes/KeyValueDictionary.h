#pragma once
// A serialisable list of key/value entries that reads like a dictionary: insertion order is
// kept, a key may appear more than once, and look-ups search from the front.
//
// Writing by key appends: after Set("a", e) a read of "a" still gives the FIRST entry for "a".
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflection.h"

namespace XQ::Common {

class KeyValueDictionary {
public:
    struct KeyValueEntry {
        std::string Key;
        engine::Json Value;
        ENGINE_FIELDS(Key, Value)

        KeyValueEntry() = default;
        KeyValueEntry(std::string key, engine::Json value) : Key(std::move(key)), Value(std::move(value)) {}
        friend bool operator==(const KeyValueEntry& a, const KeyValueEntry& b) {
            return a.Key == b.Key && a.Value == b.Value;
        }
        // "key=value"
        std::string ToString() const;
    };

    std::vector<KeyValueEntry> List;
    ENGINE_FIELDS(List)

    KeyValueDictionary() = default;
    // One entry per key, in the map's key order.
    explicit KeyValueDictionary(const std::map<std::string, engine::Json>& dictionary);
    explicit KeyValueDictionary(std::vector<KeyValueEntry> entries) : List(std::move(entries)) {}
    KeyValueDictionary(std::initializer_list<KeyValueEntry> entries) : List(entries) {}

    int Count() const { return static_cast<int>(List.size()); }
    void Add(KeyValueEntry entry) { List.push_back(std::move(entry)); }
    void Add(std::string key, engine::Json value) { List.emplace_back(std::move(key), std::move(value)); }
    // Entries compare by key and value; removes the first equal one.
    bool Remove(const KeyValueEntry& entry);
    bool Contains(const KeyValueEntry& entry) const;
    bool ContainsKey(std::string_view key) const { return Get(key) != nullptr; }

    // The first entry with exactly this key (case-sensitive), or null.
    const KeyValueEntry* Get(std::string_view key) const;
    KeyValueEntry* Get(std::string_view key);
    // The keyed write: appends `entry` (the key given does not select anything).
    void Set(std::string_view key, KeyValueEntry entry);
    // By position; throws std::out_of_range outside the list.
    KeyValueEntry& At(size_t index) { return List.at(index); }
    const KeyValueEntry& At(size_t index) const { return List.at(index); }
    void SetAt(size_t index, KeyValueEntry entry) { List.at(index) = std::move(entry); }

    auto begin() { return List.begin(); }
    auto end() { return List.end(); }
    auto begin() const { return List.begin(); }
    auto end() const { return List.end(); }
};

}  // namespace XQ::Common
