#pragma once
// Changes the quads a graphic on the same object made this frame (shadow, outline).
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

class BaseMeshEffect : public Component {
public:
    // quads[first..] are the graphic's; add or change quads in place.
    virtual void ModifyQuads(std::vector<UiQuad>& quads, size_t first) = 0;
};

}  // namespace engine
