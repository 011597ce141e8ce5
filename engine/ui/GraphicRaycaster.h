#pragma once
// Finds the graphics of its canvas under a screen point, topmost first. Graphics without
// raycastTarget, under a canvas group that does not block raycasts, or clipped away by a
// mask at that point are passed through.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"

namespace engine {

class Graphic;
class GameObject;

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
    int depth = 0;
    Vector2 screenPosition;
};

class GraphicRaycaster : public Component {
    ENGINE_COMPONENT(GraphicRaycaster)
public:
    bool ignoreReversedGraphics = true;
    ENGINE_FIELDS(ignoreReversedGraphics)

    // Appends this canvas's hits (not sorted across canvases).
    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results);
};

}  // namespace engine
