/*
 * Turns a box's center and size into a Bullet shape, a volume and a closest-point query. All three
 * take their dimensions from HalfExtents, so they agree on the scaled box.
 */
#include "engine/physics/BoxCollider.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
Vector3 HalfExtents(Vector3 size, Vector3 scale) {
    Vector3 s = AbsScale(Vector3::Scale(size, scale)) * 0.5f;
    // A flat box keeps a sliver of thickness: size (2, 1, 0) at scale (3, 1, 1) gives (3, 0.5,
    // 0.0001).
    return Vector3::Max(s, Vector3(1e-4f, 1e-4f, 1e-4f));
}
}  // namespace

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(Vector3 scale, Vector3& offset) {
    offset = Vector3::Scale(center, scale);
    Vector3 half = HalfExtents(size, scale);
    auto shape = std::make_unique<btBoxShape>(ToBt(half));
    // Keep the margin inside small boxes.
    float minHalf = std::min({half.x, half.y, half.z});
    // A smallest half extent of 0.05 gives a margin of 0.025; from 0.08 up it stays 0.04.
    shape->setMargin(std::min(0.04f, minHalf * 0.5f));
    return shape;
}

float BoxCollider::volume(Vector3 scale) const {
    Vector3 h = HalfExtents(size, scale);
    return 8.0f * h.x * h.y * h.z;
}

Vector3 BoxCollider::ClosestPointImpl(Vector3 p) const {
    const Transform* t = transform();
    Vector3 scale = t->lossyScale();
    Quaternion r = t->rotation();
    Vector3 c = t->position() + r * Vector3::Scale(center, scale);
    Vector3 half = HalfExtents(size, scale);
    Vector3 local = Quaternion::Inverse(r) * (p - c);
    // Clamping in the box's own axes leaves a point inside where it is and moves one outside to
    // the surface.
    Vector3 clamped(std::clamp(local.x, -half.x, half.x), std::clamp(local.y, -half.y, half.y),
                    std::clamp(local.z, -half.z, half.z));
    return c + r * clamped;
}

}  // namespace engine
