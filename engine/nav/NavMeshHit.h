#pragma once
// The answer of a position query on a navigation mesh.
#include "engine/math/Vector3.h"

namespace engine {

struct NavMeshHit {
    // The point found on the mesh; infinite when nothing was found.
    Vector3 position = Vector3::positiveInfinity();
    Vector3 normal;
    float distance = 0.0f;
    // The area mask of the polygon found (a single bit), 0 when nothing was found.
    int mask = 0;
    bool hit = false;
};

}  // namespace engine
