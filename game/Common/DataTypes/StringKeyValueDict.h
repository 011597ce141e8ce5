#pragma once
// The text-valued form of KeyValueDictionary: the HTTP requests keep their parameters in one.
// An entry's text is Key + "=" + Value exactly as stored; whoever builds a query from it
// encodes the parts (the HTTP layer does).
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflection.h"

namespace XQ::Common {

class StringKeyValueDict {
public:
    struct StringKeyValueEntry {
        std::string Key;
        std::string Value;
        ENGINE_FIELDS(Key, Value)

        StringKeyValueEntry() = default;
        StringKeyValueEntry(std::string key, std::string value)
            : Key(std::move(key)), Value(std::move(value)) {}
        friend bool operator==(const StringKeyValueEntry&, const StringKeyValueEntry&) = default;
        std::string ToString() const { return Key + "=" + Value; }
    };

    std::vector<StringKeyValueEntry> List;
    ENGINE_FIELDS(List)

    StringKeyValueDict() = default;
    explicit StringKeyValueDict(std::vector<StringKeyValueEntry> entries) : List(std::move(entries)) {}
    StringKeyValueDict(std::initializer_list<StringKeyValueEntry> entries) : List(entries) {}

    int Count() const { return static_cast<int>(List.size()); }
    void Add(StringKeyValueEntry entry) { List.push_back(std::move(entry)); }
    void Add(std::string key, std::string value) { List.emplace_back(std::move(key), std::move(value)); }
    bool Remove(const StringKeyValueEntry& entry);
    bool Contains(const StringKeyValueEntry& entry) const;

    // The first entry with exactly this key, or null.
    const StringKeyValueEntry* Get(std::string_view key) const;
    // The keyed write appends (a read of the key still gives the first entry).
    void Set(std::string_view key, StringKeyValueEntry entry);
    StringKeyValueEntry& At(size_t index) { return List.at(index); }
    const StringKeyValueEntry& At(size_t index) const { return List.at(index); }
    void SetAt(size_t index, StringKeyValueEntry entry) { List.at(index) = std::move(entry); }

    auto begin() { return List.begin(); }
    auto end() { return List.end(); }
    auto begin() const { return List.begin(); }
    auto end() const { return List.end(); }
};

}  // namespace XQ::Common
