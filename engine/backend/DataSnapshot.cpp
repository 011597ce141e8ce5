/*
 * Builds snapshots from JSON and looks up nodes inside them. Each snapshot holds its value as JSON
 * and its children as an ordered list, since the JSON object cannot keep a query's order. Building
 * from an object copies the whole subtree recursively; arrays and scalars get no children.
 */
#include "engine/backend/DataSnapshot.h"

#include <algorithm>

#include "engine/backend/DatabasePath.h"
#include "engine/backend/ValueOrder.h"

namespace engine::backend {

DataSnapshot::DataSnapshot(std::string key, nlohmann::json value) : key_(std::move(key)), value_(std::move(value)) {
    if (value_.is_object()) {
        children_.reserve(value_.size());
        for (auto it = value_.begin(); it != value_.end(); ++it) children_.emplace_back(it.key(), it.value());
        std::sort(children_.begin(), children_.end(),
                  [](const DataSnapshot& a, const DataSnapshot& b) { return KeyLess(a.key_, b.key_); });
    }
}

DataSnapshot::DataSnapshot(std::string key, std::vector<DataSnapshot> orderedChildren)
    : key_(std::move(key)), children_(std::move(orderedChildren)) {
    // With no children value_ stays null, so an empty query result reports that it does not exist.
    if (!children_.empty()) {
        value_ = nlohmann::json::object();
        for (const auto& c : children_) value_[c.key_] = c.value_;
    }
}

bool DataSnapshot::hasChild(const std::string& key) const { return child(key).exists(); }

DataSnapshot DataSnapshot::child(const std::string& path) const {
    const auto keys = DatabasePath::Parse(path);
    // A malformed path and the root path both give a snapshot without a key.
    if (!keys || keys->empty()) return {};
    const nlohmann::json* cur = &value_;
    for (const auto& k : *keys) {
        // Stepping below a scalar or an array counts as absent, not as an error.
        if (!cur->is_object()) return DataSnapshot(keys->back(), nullptr);
        auto it = cur->find(k);
        if (it == cur->end()) return DataSnapshot(keys->back(), nullptr);
        cur = &*it;
    }
    return DataSnapshot(keys->back(), *cur);
}

}  // namespace engine::backend
