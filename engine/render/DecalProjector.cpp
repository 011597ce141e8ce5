#include "engine/render/DecalProjector.h"

#include <cmath>

namespace engine {

Quaternion DecalProjector::RotationFrom(Vector3 direction, Vector3 up) {
    const float len = direction.magnitude();
    if (!(len > 1e-6f) || !std::isfinite(len)) return Quaternion::identity();
    Vector3 d = direction / len;
    Vector3 h = Vector3::ProjectOnPlane(up, d);
    if (!(h.magnitude() > 1e-4f) || !std::isfinite(h.magnitude())) {
        // Up along the projection: any perpendicular will do, the world's forward or right.
        h = Vector3::ProjectOnPlane(std::fabs(d.z) < 0.9f ? Vector3::forward() : Vector3::right(), d);
    }
    // LookRotation puts +z on its first argument and +y as near its second as it can.
    return Quaternion::LookRotation(h.normalized(), d);
}

}  // namespace engine
