#pragma once
// Base of every collider. A collider belongs to the nearest rigid body on its object or its
// parents (the body's shape is the compound of all of them); without one it is static.
#include <array>
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Ray.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/RaycastHit.h"

class btCollisionShape;
class btCollisionObject;

namespace engine {

class Rigidbody;
class PhysicsWorld;
struct PhysicsHandle;

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    // Triggers report overlaps and never push anything.
    bool isTrigger = false;
    // Shared by identity; null means the default material.
    std::shared_ptr<PhysicMaterial> sharedMaterial;
    ENGINE_FIELDS(isTrigger, sharedMaterial)

    // The body this collider moves with, or null when static.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider.
    virtual Bounds bounds() const;
    // The nearest point on (or in) the collider; the point itself when inside.
    Vector3 ClosestPoint(Vector3 position) const;
    Vector3 ClosestPointOnBounds(Vector3 position) const { return bounds().ClosestPoint(position); }
    // Casts against this collider alone.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

protected:
    // The shape in the collider's own frame, scaled by `scale` (absolute lossy scale); the shape's
    // offset from the transform goes to `offset` (already scaled). Null for colliders without a
    // shape of their own (wheels).
    virtual std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale, Vector3& offset) = 0;
    // The settings the shape is built from; a change rebuilds it.
    using ShapeKey = std::array<float, 8>;
    virtual ShapeKey shapeKey() const = 0;
    // Volume of the unscaled shape times the scale product, for the automatic centre of mass.
    virtual float volume(Vector3 scale) const = 0;
    // Whether this collider's shape can move with a body (triangle meshes cannot).
    virtual bool canBeDynamic() const { return true; }
    // Wheels and the character mover take no part in the body's compound.
    virtual bool hasBodyShape() const { return true; }

private:
    friend class PhysicsWorld;
    friend class ContactTracker;
    friend class CharacterController;
    std::unique_ptr<btCollisionShape> shape_;
    // Own collision object of a static collider, a trigger or the character mover.
    std::unique_ptr<btCollisionObject> object_;
    std::unique_ptr<PhysicsHandle> handle_;
    Rigidbody* body_ = nullptr;  // set by the world; cleared before the body goes
    int childIndex_ = -1;        // index in the body's compound
    bool registered_ = false;
    bool inWorld_ = false;
    uint64_t seenVersion_ = 0;
    ShapeKey builtKey_{};
    Vector3 builtScale_;
    Vector3 offset_;  // scaled centre
    int seenLayer_ = -1;
    bool builtTrigger_ = false;
    bool builtHull_ = false;
    bool asHull_ = false;  // a triangle mesh on a moving body is built as its hull
    // Pose relative to the body's origin (unscaled frame), shape offset included.
    Vector3 bodyLocalPos_;
    Quaternion bodyLocalRot_ = Quaternion::identity();

protected:
    bool buildAsHull() const { return asHull_; }
    // Closest point for shapes that know better than their bounds.
    virtual Vector3 ClosestPointImpl(Vector3 position) const { return bounds().ClosestPoint(position); }
};

}  // namespace engine
