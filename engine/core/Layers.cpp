/*
 * Maps layer names to the numbers 0..31 and to bit masks, and holds the list of known tags. The
 * first query loads a shared table: built-in values first, then the project's file over them if it
 * parses. Parse checks the whole text before anything is applied, so a refused file leaves the
 * built-in values untouched. Reset makes the next query load again.
 */
#include "engine/core/Layers.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace engine {

namespace {

constexpr const char* kTablePath = "ProjectSettings/Layers.json";

struct TableState {
    bool loaded = false;
    std::array<std::string, 32> names{};
    std::vector<std::string> tags;
};

// Slots not set here, such as 3 and 6 to 31, stay empty and count as unnamed.
std::array<std::string, 32> BuiltIn() {
    std::array<std::string, 32> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
}

TableState& State() {
    static TableState s;
    if (!s.loaded) {
        // Set before reading, so a missing or refused file is not tried again on every query.
        s.loaded = true;
        s.names = BuiltIn();
        s.tags = {"Untagged", "MainCamera"};
        auto text = Resources::ReadText(kTablePath);
        // A content folder without a table (a tool's or a test's own) keeps the built-in layers.
        if (!text) return s;
        std::string why;
        auto table = LayerTable::Parse(*text, &why);
        if (!table) {
            Log::Error(std::string("[Layers] ") + kTablePath + " refused: " + why);
            return s;
        }
        // All 32 slots are overwritten, so an empty name in the file also clears a built-in one.
        // Parse guarantees the size that this copy relies on.
        std::copy(table->layers.begin(), table->layers.end(), s.names.begin());
        s.tags = std::move(table->tags);
    }
    return s;
}

}  // namespace

std::optional<LayerTable> LayerTable::Parse(std::string_view text, std::string* why) {
    auto fail = [why](std::string reason) -> std::optional<LayerTable> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check catches.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    const auto layers = j.find("layers");
    if (layers == j.end() || !layers->is_array() || layers->size() != 32)
        return fail("\"layers\" must list exactly 32 names");
    LayerTable t;
    for (const auto& l : *layers) {
        // One name is stored per accepted entry, so the current size is the index of the entry
        // being refused.
        if (!l.is_string()) return fail("layer " + std::to_string(t.layers.size()) + " is not a text");
        std::string name = l.get<std::string>();
        // Empty names may repeat because they mark unnamed slots; a repeated real name would make
        // the lookup by name ambiguous.
        if (!name.empty() && std::find(t.layers.begin(), t.layers.end(), name) != t.layers.end())
            return fail("layer name \"" + name + "\" used twice");
        t.layers.push_back(std::move(name));
    }
    if (const auto tags = j.find("tags"); tags != j.end()) {
        if (!tags->is_array()) return fail("\"tags\" must be a list");
        for (const auto& tag : *tags) {
            if (!tag.is_string() || tag.get<std::string>().empty())
                return fail("a tag is not a non-empty text");
            std::string name = tag.get<std::string>();
            // A repeated tag is skipped, not refused, and the first position is kept.
            if (std::find(t.tags.begin(), t.tags.end(), name) == t.tags.end())
                t.tags.push_back(std::move(name));
        }
    }
    return t;
}

int LayerMask::NameToLayer(std::string_view name) {
    // Without this, an empty name would match the first unnamed slot.
    if (name.empty()) return -1;
    auto& n = State().names;
    for (int i = 0; i < 32; ++i)
        if (n[i] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    return State().names[layer];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (auto name : names) {
        // Unknown names add no bit. With the built-in table, "Water" (4) and "UI" (5) give 16 + 32
        // = 48.
        int l = NameToLayer(name);
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer > 31) return;
    State().names[layer] = std::move(name);
}

// The old names stay in memory until the next query reloads the table, which also discards names
// set through SetLayerName.
void LayerMask::Reset() {
    State().loaded = false;
}

const std::vector<std::string>& Tags::All() {
    return State().tags;
}

bool Tags::IsDefined(std::string_view tag) {
    const auto& t = State().tags;
    return std::find(t.begin(), t.end(), tag) != t.end();
}

}  // namespace engine
