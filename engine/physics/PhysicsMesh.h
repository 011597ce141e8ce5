#pragma once
// Mesh data for mesh colliders: positions in the collider's local space and triangles as
// index triples. Kept apart from any rendering mesh so physics can be built headless.
#include <vector>

#include "engine/math/Vector3.h"

namespace engine {

struct PhysicsMesh {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;  // three indices per triangle
};

}  // namespace engine
