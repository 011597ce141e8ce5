#pragma once
// Geometry queries over the renderers and meshes on and below a transform.
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"

namespace engine {
class MeshFilter;
}

class TorvaCarGetBounds {
public:
    // Centre of the joint world bounds of the active renderers (trails and particles skipped);
    // the zero vector when there is none.
    static engine::Vector3 GetBoundsCenter(engine::Transform* obj);
    // Largest half-extent of that joint box; 0 when there is no renderer.
    static float MaxBoundsExtent(engine::Transform* obj);
    // The active mesh filter whose mesh has the longest bounds diagonal (the first on a tie);
    // null when there is none.
    static engine::MeshFilter* GetBiggestMesh(engine::Transform* obj);
};
