#pragma once
// The database's JSON tree in memory, and the checks every value passes before it is stored.
// Pure data handling with no I/O, so it can be fuzzed on its own.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services::backend {

using Json = nlohmann::json;
using Keys = std::vector<std::string>;

constexpr size_t kMaxValueDepth = 32;

// Parses a request body into a value ready to store: bounded nesting, valid keys, arrays turned
// into objects keyed by index, nulls and empty objects removed (the result may be null, which
// deletes). Answers nullopt with the reason on bad input.
std::optional<Json> ParseValue(std::string_view text, std::string* why);

// The same for an already parsed value.
std::optional<Json> NormalizeValue(const Json& value, std::string* why);

struct QuerySpec {
    std::string orderByChild;  // empty: no ordering query
    size_t limitToLast = 0;    // 0: no limit
    bool active() const { return !orderByChild.empty(); }
};

class JsonTree {
public:
    // The node at `keys`, or nullptr when it does not exist.
    const Json* Find(const Keys& keys) const;
    Json Get(const Keys& keys) const;
    bool Exists(const Keys& keys) const { return Find(keys) != nullptr; }
    // Sets a normalised value (null deletes); parents are created, a parent left empty vanishes.
    void Set(const Keys& keys, Json value);
    const Json& root() const { return root_; }

private:
    Json root_;  // null when the database is empty
};

// The children of `node` ordered by the child value `spec.orderByChild` (ties by key), the last
// `spec.limitToLast` of them. Pointers into `node`.
std::vector<std::pair<std::string, const Json*>> RunQuery(const Json* node, const QuerySpec& spec);

}  // namespace services::backend
