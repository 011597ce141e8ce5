/*
 * Builds a Bullet sphere from a local centre and radius, and answers volume and closest-point
 * queries with the same scaled radius.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
float ScaledRadius(float radius, Vector3 scale) {
    Vector3 s = AbsScale(scale);
    // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale (1,
    // 2, 3) gives 1.5.
    return std::max(1e-4f, std::fabs(radius) * std::max({s.x, s.y, s.z}));
}
}  // namespace

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(Vector3 scale, Vector3& offset) {
    offset = Vector3::Scale(center, scale);
    return std::make_unique<btSphereShape>(ScaledRadius(radius, scale));
}

float SphereCollider::volume(Vector3 scale) const {
    float r = ScaledRadius(radius, scale);
    return 4.18879f * r * r * r;
}

Vector3 SphereCollider::ClosestPointImpl(Vector3 p) const {
    const Transform* t = transform();
    Vector3 scale = t->lossyScale();
    Vector3 c = t->position() + t->rotation() * Vector3::Scale(center, scale);
    float r = ScaledRadius(radius, scale);
    Vector3 d = p - c;
    float len = d.magnitude();
    // Points inside return unchanged, so the division runs only with len above r, hence above
    // zero.
    return len <= r ? p : c + d * (r / len);
}

}  // namespace engine
