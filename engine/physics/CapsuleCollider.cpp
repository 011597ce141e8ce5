/*
 * Turns a capsule's radius, height and axis into a Bullet shape, a volume and a closest-point
 * query. Each of them goes through Measure first, so scaling and minimum sizes are the same
 * everywhere.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
struct Dims {
    float radius, half;  // cap radius, half length of the straight part
};
// Height follows the scale of the capsule's axis, radius the larger of the other two. With radius
// 0.5, height 2, direction 1 and scale (1, 3, 2), r is 1, h is 6 and half is 2. Any direction
// other than 0 or 2 means y.
Dims Measure(float radius, float height, int direction, Vector3 scale) {
    Vector3 s = AbsScale(scale);
    float along = direction == 0 ? s.x : (direction == 2 ? s.z : s.y);
    float across =
        direction == 0 ? std::max(s.y, s.z) : (direction == 2 ? std::max(s.x, s.y) : std::max(s.x, s.z));
    float r = std::max(1e-4f, std::fabs(radius) * across);
    // A height below the diameter becomes a sphere, which keeps half from going negative, as the
    // clamp in ClosestPointImpl needs.
    float h = std::max(2.0f * r, std::fabs(height) * along);
    return {r, 0.5f * h - r};
}
}  // namespace

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(Vector3 scale, Vector3& offset) {
    offset = Vector3::Scale(center, scale);
    Dims d = Measure(radius, height, direction, scale);
    // Bullet's capsule height leaves out the caps, so only the straight part is passed.
    if (direction == 0) return std::make_unique<btCapsuleShapeX>(d.radius, 2.0f * d.half);
    if (direction == 2) return std::make_unique<btCapsuleShapeZ>(d.radius, 2.0f * d.half);
    return std::make_unique<btCapsuleShape>(d.radius, 2.0f * d.half);
}

float CapsuleCollider::volume(Vector3 scale) const {
    Dims d = Measure(radius, height, direction, scale);
    return 3.14159265f * d.radius * d.radius * (2.0f * d.half + 4.0f / 3.0f * d.radius);
}

Vector3 CapsuleCollider::ClosestPointImpl(Vector3 p) const {
    const Transform* t = transform();
    Vector3 scale = t->lossyScale();
    Quaternion r = t->rotation();
    Vector3 c = t->position() + r * Vector3::Scale(center, scale);
    Dims d = Measure(radius, height, direction, scale);
    Vector3 axis =
        r * (direction == 0 ? Vector3::right() : (direction == 2 ? Vector3::forward() : Vector3::up()));
    // Finds the nearest point on the core segment; the surface lies one radius away from it.
    float along = std::clamp(Vector3::Dot(p - c, axis), -d.half, d.half);
    Vector3 q = c + axis * along;
    Vector3 off = p - q;
    float len = off.magnitude();
    // The radius is at least 1e-4, so the division is not reached with a zero len.
    return len <= d.radius ? p : q + off * (d.radius / len);
}

}  // namespace engine
