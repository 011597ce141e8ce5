#pragma once
// The 32 named layers and masks over them, and the tag list. Both are content:
// content/ProjectSettings/Layers.json ({"layers": [32 names, "" for unnamed], "tags": [...]})
// is read on first use and again after a reset, so code never has to name a layer itself.
// A malformed file logs one error; it and a missing one leave the built-in layers: 0 "Default",
// 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI".
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct LayerMask {
    int value = 0;
    constexpr LayerMask() = default;
    constexpr LayerMask(int v) : value(v) {}
    constexpr operator int() const { return value; }
    static constexpr LayerMask Everything() { return LayerMask(~0); }

    // -1 for an unknown name.
    static int NameToLayer(std::string_view name);
    // Empty for an unnamed or out-of-range layer.
    static std::string LayerToName(int layer);
    static int GetMask(std::initializer_list<std::string_view> names);
    // Renames a layer until the next reset (tests, tools).
    static void SetLayerName(int layer, std::string name);
    static void Reset();
};

// The tags the content declares.
struct Tags {
    static const std::vector<std::string>& All();
    static bool IsDefined(std::string_view tag);
};

// Reads a layer table's text: the 32 layer names and the tags, or the reason it was refused
// (not JSON, not exactly 32 layer texts, a name used twice, a tag that is not a non-empty text).
struct LayerTable {
    std::vector<std::string> layers;
    std::vector<std::string> tags;
    static std::optional<LayerTable> Parse(std::string_view text, std::string* why);
};

constexpr bool LayerInMask(int layer, int mask) {
    return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
}

}  // namespace engine
