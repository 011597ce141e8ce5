#pragma once
// The UI's draw list of one frame: quads in screen pixels (origin bottom-left) with a texture,
// a colour and an optional clip rectangle, in drawing order (later on top). Built headless
// every frame; drawn through the renderer's UI batch when a graphics context exists.
#include <array>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Texture.h"

namespace engine {

class Component;

struct UiQuad {
    std::array<Vector2, 4> pos;  // bottom-left, top-left, top-right, bottom-right
    std::array<Vector2, 4> uv;
    Color color;
    // Per-corner multipliers of `color` (gradients); white leaves it as it is.
    std::array<Color, 4> cornerColors{Color::white(), Color::white(), Color::white(), Color::white()};
    // The corners in the world (a world-space canvas draws these in the scene).
    std::array<Vector3, 4> world{};
    std::shared_ptr<Texture> texture;  // null: untextured
    bool clipped = false;
    Rect clip;
    const Component* owner = nullptr;  // the graphic that made it
};

class UiDrawList {
public:
    std::vector<UiQuad> quads;
    void Clear() { quads.clear(); }
    size_t size() const { return quads.size(); }
    // Screen bounds of the quads made by one graphic (empty rect when none).
    Rect BoundsOf(const Component* owner) const;
};

}  // namespace engine
