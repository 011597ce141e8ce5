#pragma once
// An immutable copy of a database node as it was read or as a listener saw it.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine::backend {

class DataSnapshot {
public:
    DataSnapshot() = default;
    // A node and its value (null: the node does not exist). Children follow the key order.
    DataSnapshot(std::string key, nlohmann::json value);
    // A query result: the children in the query's order (lowest first).
    DataSnapshot(std::string key, std::vector<DataSnapshot> orderedChildren);

    const std::string& key() const { return key_; }
    bool exists() const { return !value_.is_null(); }
    // The node's value (an object for nodes with children); null when it does not exist.
    const nlohmann::json& value() const { return value_; }
    // The value as JSON text; "null" when the node does not exist.
    std::string rawJson() const { return value_.dump(); }
    size_t childrenCount() const { return children_.size(); }
    const std::vector<DataSnapshot>& children() const { return children_; }
    bool hasChild(const std::string& key) const;
    // A child by key or relative path; a snapshot that does not exist when absent.
    DataSnapshot child(const std::string& path) const;

private:
    std::string key_;
    nlohmann::json value_;
    std::vector<DataSnapshot> children_;
};

}  // namespace engine::backend
