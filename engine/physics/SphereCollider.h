/*
 * Declares a sphere shape with a local centre and radius on top of the common collider interface.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
    ENGINE_COMPONENT(SphereCollider)
public:
    Vector3 center;
    float radius = 0.5f;
    ENGINE_FIELDS_WITH_BASE(Collider, center, radius)

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale, Vector3& offset) override;
    // Holds the fields that BuildShape reads; one added there belongs here too.
    ShapeKey shapeKey() const override { return {center.x, center.y, center.z, radius, 0, 0, 0, 0}; }
    float volume(Vector3 scale) const override;
    Vector3 ClosestPointImpl(Vector3 position) const override;
};

}  // namespace engine
