/*
 * Brings JSON text or parsed values into one canonical form and keeps it in a tree addressed by
 * key lists. ParseValue limits nesting on the raw text, parses it and passes the result to
 * NormalizeValue, which rebuilds it without nulls, arrays or empty objects. Set relies on that
 * form: it stores what it is given unchecked and prunes only the parents its own delete has
 * emptied.
 */
#include "services/backend/JsonTree.h"

#include <algorithm>
#include <cmath>

#include "engine/backend/DatabasePath.h"
#include "engine/backend/ValueOrder.h"

namespace services::backend {

namespace {

// Nesting depth of JSON text, counted without parsing so a hostile body cannot drive a deep
// recursion anywhere later on.
bool DepthWithin(std::string_view text, size_t maxDepth) {
    size_t depth = 0;
    // Brackets inside strings are text, not nesting: ["[["] has depth 1. The escape flag keeps \"
    // from ending a string early.
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') {
            if (++depth > maxDepth) return false;
        } else if ((c == '}' || c == ']') && depth > 0) {
            // Reached only above zero, so a stray closer cannot wrap the size_t; the parser
            // rejects such text later.
            --depth;
        }
    }
    return true;
}

// Rebuilds one level per call. The top value has depth 0, so 32 nested containers pass, with a
// scalar inside them at depth 32. The limit is checked again here because NormalizeValue also
// takes values that never went through DepthWithin.
bool Normalize(const Json& in, Json& out, size_t depth, std::string* why) {
    if (depth > kMaxValueDepth) {
        if (why) *why = "value nested too deeply";
        return false;
    }
    if (in.is_object() || in.is_array()) {
        Json obj = Json::object();
        auto add = [&](const std::string& key, const Json& child) {
            if (!engine::backend::DatabasePath::IsValidKey(key, why)) return false;
            Json c;
            if (!Normalize(child, c, depth + 1, why)) return false;
            // A child that normalised to null is dropped, so emptiness travels upwards:
            // {"a":{"b":null}} becomes null as a whole.
            if (!c.is_null()) obj[key] = std::move(c);
            return true;
        };
        if (in.is_object()) {
            for (auto it = in.begin(); it != in.end(); ++it)
                if (!add(it.key(), it.value())) return false;
        } else {
            // Indexes are kept when nulls drop out: [5,null,7] becomes {"0":5,"2":7}.
            for (size_t i = 0; i < in.size(); ++i)
                if (!add(std::to_string(i), in[i])) return false;
        }
        out = obj.empty() ? Json(nullptr) : std::move(obj);
        return true;
    }
    if (in.is_number_float() && !std::isfinite(in.get<double>())) {
        if (why) *why = "number is not finite";
        return false;
    }
    if (in.is_binary() || in.is_discarded()) {
        if (why) *why = "unsupported value";
        return false;
    }
    out = in;
    return true;
}

}  // namespace

std::optional<Json> NormalizeValue(const Json& value, std::string* why) {
    Json out;
    if (!Normalize(value, out, 0, why)) return std::nullopt;
    return out;
}

std::optional<Json> ParseValue(std::string_view text, std::string* why) {
    if (!DepthWithin(text, kMaxValueDepth)) {
        if (why) *why = "value nested too deeply";
        return std::nullopt;
    }
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        if (why) *why = "malformed JSON";
        return std::nullopt;
    }
    return NormalizeValue(parsed, why);
}

const Json* JsonTree::Find(const Keys& keys) const {
    const Json* cur = &root_;
    // With a null root even the empty path does not exist.
    if (cur->is_null()) return nullptr;
    for (const auto& k : keys) {
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(k);
        if (it == cur->end()) return nullptr;
        cur = &*it;
    }
    return cur;
}

Json JsonTree::Get(const Keys& keys) const {
    const Json* node = Find(keys);
    return node ? *node : Json(nullptr);
}

void JsonTree::Set(const Keys& keys, Json value) {
    if (keys.empty()) {
        root_ = std::move(value);
        return;
    }
    if (value.is_null()) {
        std::vector<Json*> chain;
        Json* cur = &root_;
        for (const auto& k : keys) {
            if (!cur->is_object()) return;
            auto it = cur->find(k);
            if (it == cur->end()) return;
            chain.push_back(cur);
            cur = &*it;
        }
        chain.back()->erase(keys.back());
        // chain[i] is the node that holds keys[i]. Deleting a/b/c from {"a":{"b":{"c":1}}} empties
        // b, so a loses "b", then the root loses "a" and becomes null below. The first parent that
        // still has children ends the climb.
        for (size_t i = chain.size() - 1; i > 0; --i) {
            if (!chain[i]->empty()) break;
            chain[i - 1]->erase(keys[i - 1]);
        }
        if (root_.is_object() && root_.empty()) root_ = nullptr;
        return;
    }
    Json* cur = &root_;
    for (const auto& k : keys) {
        // A scalar in the way is replaced: setting a/b to 1 over {"a":5} gives {"a":{"b":1}}. A
        // missing key is added as null by the next line and becomes an object in the next round.
        if (!cur->is_object()) *cur = Json::object();
        cur = &(*cur)[k];
    }
    *cur = std::move(value);
}

std::vector<std::pair<std::string, const Json*>> RunQuery(const Json* node, const QuerySpec& spec) {
    std::vector<std::pair<std::string, const Json*>> rows;
    if (!node || !node->is_object()) return rows;
    rows.reserve(node->size());
    for (auto it = node->begin(); it != node->end(); ++it) rows.emplace_back(it.key(), &it.value());
    const std::string& by = spec.orderByChild;
    auto childOf = [&](const Json* v) -> const Json* {
        if (!v->is_object()) return nullptr;
        auto it = v->find(by);
        return it == v->end() ? nullptr : &*it;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        if (!by.empty()) {
            const int c = engine::backend::CompareValues(childOf(a.second), childOf(b.second));
            if (c != 0) return c < 0;
        }
        return engine::backend::KeyLess(a.first, b.first);
    });
    // Keeps the end of the ascending order: 5 rows with limit 2 lose the first 3.
    if (spec.limitToLast > 0 && rows.size() > spec.limitToLast)
        rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(spec.limitToLast));
    return rows;
}

}  // namespace services::backend
