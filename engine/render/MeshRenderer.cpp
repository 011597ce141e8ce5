/*
 * Looks up the MeshFilter on its own object at each call and hands out that filter's shared mesh
 * with the object's world matrix, or the mesh's bounds carried into world space.
 */
#include "engine/render/MeshRenderer.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"

namespace engine {

Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
    Vector3 c = m.MultiplyPoint3x4(local.center());
    Vector3 e = local.extents();
    Vector3 out;
    // Each world half-size sums the local ones weighted by the absolute values of a matrix row, so
    // all eight corners stay inside: (2, 1, 1) turned 90 degrees about z becomes (1, 2, 1).
    for (int r = 0; r < 3; ++r)
        out[r] = std::fabs(m(r, 0)) * e.x + std::fabs(m(r, 1)) * e.y + std::fabs(m(r, 2)) * e.z;
    return Bounds(c, out * 2.0f);
}

Bounds MeshRenderer::bounds() const {
    auto* f = GetComponent<MeshFilter>();
    if (!f || !f->sharedMesh) return Renderer::bounds();
    return TransformBounds(f->sharedMesh->bounds(), transform()->localToWorldMatrix());
}

std::shared_ptr<Mesh> MeshRenderer::GetDrawMesh(const Camera*, Matrix4x4& localToWorld) {
    auto* f = GetComponent<MeshFilter>();
    if (!f || !f->sharedMesh) return nullptr;
    localToWorld = transform()->localToWorldMatrix();
    return f->sharedMesh;
}

}  // namespace engine
