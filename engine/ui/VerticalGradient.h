#pragma once
// Shades a graphic from `bottomColor` at its lowest quad edge to `topColor` at its highest
// (multiplying its own colour), e.g. a chat bubble's background.
#include "engine/math/Color.h"
#include "engine/ui/BaseMeshEffect.h"

namespace engine {

class VerticalGradient : public BaseMeshEffect {
    ENGINE_COMPONENT(VerticalGradient)
public:
    Color topColor = Color::white();
    Color bottomColor{0.75f, 0.75f, 0.75f, 1.0f};
    ENGINE_FIELDS(topColor, bottomColor)

    void ModifyQuads(std::vector<UiQuad>& quads, size_t first) override;
};

}  // namespace engine
