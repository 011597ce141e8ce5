/*
 * Declares the box collider, whose center and size are in local units and get scaled when used.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
    ENGINE_COMPONENT(BoxCollider)
public:
    Vector3 center;
    Vector3 size = Vector3::one();
    ENGINE_FIELDS_WITH_BASE(Collider, center, size)

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale, Vector3& offset) override;
    // Carries both fields BuildShape reads; the last two slots are unused and stay zero.
    ShapeKey shapeKey() const override {
        return {center.x, center.y, center.z, size.x, size.y, size.z, 0, 0};
    }
    float volume(Vector3 scale) const override;
    Vector3 ClosestPointImpl(Vector3 position) const override;
};

}  // namespace engine
