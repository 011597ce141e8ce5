#pragma once
// Clips the children of its object to its rectangle, with no graphic of its own needed.
#include "engine/core/Component.h"

namespace engine {

class RectMask2D : public Component {
    ENGINE_COMPONENT(RectMask2D)
};

}  // namespace engine
