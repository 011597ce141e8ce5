#pragma once
// A copy of the graphic's quads behind it, offset and tinted.
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/BaseMeshEffect.h"

namespace engine {

class Shadow : public BaseMeshEffect {
    ENGINE_COMPONENT(Shadow)
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    bool useGraphicAlpha = true;
    ENGINE_FIELDS(effectColor, effectDistance, useGraphicAlpha)

    void ModifyQuads(std::vector<UiQuad>& quads, size_t first) override;

protected:
    // Copies of quads[first, end) moved by `offset`, put before them.
    void AddCopies(std::vector<UiQuad>& quads, size_t first, size_t end, Vector2 offset) const;
};

}  // namespace engine
