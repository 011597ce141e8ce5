/*
 * Makes box and rectangle sources for a mesh build, as local vertices around the origin plus a
 * transform that the builder applies later.
 */
#include "engine/nav/NavMeshBuildSource.h"

namespace engine {

NavMeshBuildSource NavMeshBuildSource::Box(const Matrix4x4& transform, Vector3 size, int area) {
    NavMeshBuildSource s;
    s.transform = transform;
    s.area = area;
    Vector3 h = size * 0.5f;
    // Bit 0 of i picks the x side, bit 1 y and bit 2 z: for size (2, 4, 6), corner 5 is (1, -2,
    // 3).
    for (int i = 0; i < 8; ++i)
        s.vertices.push_back({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    // Two triangles per face, corners named by their bit pattern (x=1, y=2, z=4).
    static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                                     {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    for (const auto& f : kFaces) s.indices.insert(s.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    return s;
}

NavMeshBuildSource NavMeshBuildSource::Quad(const Matrix4x4& transform, Vector3 size, int area) {
    NavMeshBuildSource s;
    s.transform = transform;
    s.area = area;
    float hx = size.x * 0.5f, hz = size.z * 0.5f;
    s.vertices = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    s.indices = {0, 2, 1, 0, 3, 2};
    return s;
}

}  // namespace engine
