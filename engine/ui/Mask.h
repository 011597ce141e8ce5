#pragma once
// Clips the children of its object to its rectangle (drawing and raycasts). The mask's own
// graphic is drawn unless showMaskGraphic is off. Clipping is by the rectangle's screen
// bounds.
#include "engine/core/Component.h"

namespace engine {

class Mask : public Component {
    ENGINE_COMPONENT(Mask)
public:
    bool showMaskGraphic = true;
    ENGINE_FIELDS(showMaskGraphic)
};

}  // namespace engine
