#pragma once
// Input geometry of a navigation mesh build: a triangle soup with a pose, the layer of the object it
// came from and the area its walkable surfaces get. Winding does not matter.
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

struct NavMeshBuildSource {
    std::vector<Vector3> vertices;                // in the source's own space
    std::vector<int> indices;                     // three per triangle
    Matrix4x4 transform = Matrix4x4::identity();  // source space to world
    int layer = 0;                                // object layer, for filtering by layer mask
    int area = 0;                                 // area index ("Walkable" = 0; "Not Walkable" blocks)

    // A box of `size` centred on the origin of `transform` (12 triangles).
    static NavMeshBuildSource Box(const Matrix4x4& transform, Vector3 size, int area = 0);
    // A horizontal rectangle of size.x by size.z centred on the origin of `transform` (2 triangles).
    static NavMeshBuildSource Quad(const Matrix4x4& transform, Vector3 size, int area = 0);
};

}  // namespace engine
