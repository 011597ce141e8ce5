#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A capsule along one local axis; height includes both caps.
class CapsuleCollider : public Collider {
    ENGINE_COMPONENT(CapsuleCollider)
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // 0 x, 1 y, 2 z
    ENGINE_FIELDS_WITH_BASE(Collider, center, radius, height, direction)

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale, Vector3& offset) override;
    ShapeKey shapeKey() const override {
        return {center.x, center.y, center.z, radius, height, static_cast<float>(direction), 0, 0};
    }
    float volume(Vector3 scale) const override;
    Vector3 ClosestPointImpl(Vector3 position) const override;
};

}  // namespace engine
