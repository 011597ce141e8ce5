#pragma once

#include <array>
#include <span>

#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Plane.h"

namespace engine {

struct GeometryUtility {
    // The six planes of the frustum of a world-to-clip matrix (projection * view, OpenGL clip space),
    // normals pointing inward, in the order left, right, bottom, top, near, far.
    static std::array<Plane, 6> CalculateFrustumPlanes(const Matrix4x4& worldToProjection);
    static void CalculateFrustumPlanes(const Matrix4x4& worldToProjection, std::span<Plane, 6> planes);
    // True when the box is inside or crosses every plane's inner side (may answer true for a box just
    // outside a frustum corner, never false for a visible one).
    static bool TestPlanesAABB(std::span<const Plane> planes, const Bounds& bounds);
};

}  // namespace engine
