#pragma once
// Four shadows around the graphic (its corners' directions), drawn behind it.
#include "engine/ui/Shadow.h"

namespace engine {

class Outline : public Shadow {
    ENGINE_COMPONENT(Outline)
public:
    void ModifyQuads(std::vector<UiQuad>& quads, size_t first) override;
};

}  // namespace engine
