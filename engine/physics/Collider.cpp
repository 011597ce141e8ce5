/*
 * Connects a collider to the physics world and answers geometric queries about it. Enabling and
 * disabling register and unregister it, and a change of parent marks the world dirty. The queries
 * sync the world first, then place shape_ at the transform's current pose plus the rotated
 * offset_, so they work without waiting for a physics step.
 */
#include "engine/physics/Collider.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::Collider() : handle_(std::make_unique<PhysicsHandle>()) {}

// Covers a collider destroyed while still registered; after an unregistration that cleared
// registered_, nothing is done here.
Collider::~Collider() {
    if (registered_) PhysicsWorld::Get().Unregister(this);
}

void Collider::OnEnable() {
    PhysicsWorld::Get().Register(this);
}
void Collider::OnDisable() {
    PhysicsWorld::Get().Unregister(this);
}
void Collider::OnTransformParentChanged() {
    PhysicsWorld::Get().MarkDirty();
}

Rigidbody* Collider::attachedRigidbody() const {
    if (body_) return body_;
    // Not taken into the world yet: the body it will join.
    if (!gameObject() || dynamic_cast<const CharacterController*>(this)) return nullptr;
    // The search starts at this object and goes up, so a body on the same object wins over one on
    // a parent.
    return gameObject()->GetComponentInParent<Rigidbody>();
}

Bounds Collider::bounds() const {
    PhysicsWorld& w = PhysicsWorld::Get();
    // Must come before shape_ is read, since a sync can rebuild the shape after its settings or
    // scale changed.
    w.Sync();
    const Transform* t = transform();
    if (!shape_) return Bounds(t->position(), Vector3::zero());
    Quaternion r = t->rotation();
    // offset_ is already scaled, so it is only rotated. With the object at (5,0,0), turned 180
    // degrees about Y, and an offset of (1,0,0), the shape's centre lands at (4,0,0).
    btTransform xf = ToBt(r, t->position() + r * offset_);
    btVector3 lo, hi;
    shape_->getAabb(xf, lo, hi);
    Bounds b;
    b.SetMinMax(FromBt(lo), FromBt(hi));
    return b;
}

Vector3 Collider::ClosestPoint(Vector3 position) const {
    return ClosestPointImpl(position);
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    PhysicsWorld::Get().Sync();
    hit = RaycastHit{};
    // The negated comparison also turns away a NaN distance. hit was reset just before, so a false
    // return leaves no data from an earlier cast.
    if (!shape_ || !IsFinite(ray.origin()) || !(maxDistance > 0.0f)) return false;
    // Bullet needs a finite end point, so an infinite distance becomes a long segment.
    float length = std::isfinite(maxDistance) ? maxDistance : 1e5f;
    const Transform* t = transform();
    Quaternion r = t->rotation();
    btTransform xf = ToBt(r, t->position() + r * offset_);
    btVector3 from = ToBt(ray.origin()), to = ToBt(ray.origin() + ray.direction() * length);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    // A temporary object carries the shape through the test, so no object in the world is moved.
    // It does not own the shape.
    btCollisionObject probe;
    probe.setCollisionShape(shape_.get());
    probe.setWorldTransform(xf);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), &probe, shape_.get(), xf,
                                    cb);
    if (!cb.hasHit()) return false;
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = FromBt(cb.m_hitNormalWorld).normalized();
    // The fraction runs along the from-to segment: 0.25 of a length of 40 gives 10.
    hit.distance = cb.m_closestHitFraction * length;
    hit.collider = const_cast<Collider*>(this);
    hit.rigidbody = attachedRigidbody();
    hit.transform = hit.rigidbody ? hit.rigidbody->transform() : transform();
    return true;
}

}  // namespace engine
