#include "engine/math/GeometryUtility.h"

namespace engine {

std::array<Plane, 6> GeometryUtility::CalculateFrustumPlanes(const Matrix4x4& m) {
    std::array<Plane, 6> planes;
    CalculateFrustumPlanes(m, std::span<Plane, 6>(planes));
    return planes;
}

void GeometryUtility::CalculateFrustumPlanes(const Matrix4x4& m, std::span<Plane, 6> planes) {
    // A clip-space point is inside when -w <= x, y, z <= w; each bound is one row combination.
    Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    const Vector4 eq[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        Vector3 n(eq[i].x, eq[i].y, eq[i].z);
        float len = n.magnitude();
        if (len > 0.0f) {
            planes[i].normal = n / len;
            planes[i].distance = eq[i].w / len;
        } else {
            planes[i].normal = Vector3::zero();
            planes[i].distance = eq[i].w;
        }
    }
}

bool GeometryUtility::TestPlanesAABB(std::span<const Plane> planes, const Bounds& bounds) {
    Vector3 c = bounds.center(), e = bounds.extents();
    for (const Plane& p : planes) {
        // Distance of the box corner furthest along the normal.
        float reach =
            Mathf::Abs(p.normal.x) * e.x + Mathf::Abs(p.normal.y) * e.y + Mathf::Abs(p.normal.z) * e.z;
        if (p.GetDistanceToPoint(c) + reach < 0.0f) return false;
    }
    return true;
}

}  // namespace engine
