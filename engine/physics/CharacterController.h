#pragma once
// A capsule mover for characters: Move slides along what it meets, climbs steps up to
// stepOffset and walkable slopes up to slopeLimit. Not simulated; bodies bump into it.
#include "engine/physics/Collider.h"

namespace engine {

enum CollisionFlags : int { CollisionFlagsNone = 0, CollidedSides = 1, CollidedAbove = 2, CollidedBelow = 4 };

class CharacterController : public Collider {
    ENGINE_COMPONENT(CharacterController)
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
    float slopeLimit = 45.0f;  // degrees
    float stepOffset = 0.3f;
    float skinWidth = 0.08f;
    float minMoveDistance = 0.001f;
    ENGINE_FIELDS_WITH_BASE(Collider, center, radius, height, slopeLimit, stepOffset, skinWidth,
                            minMoveDistance)

    // Moves by `motion` (world metres) with collisions; returns CollisionFlags.
    int Move(Vector3 motion);
    // Moves at `speed` (m/s) for this frame with gravity; true when grounded.
    bool SimpleMove(Vector3 speed);
    bool isGrounded() const { return (flags_ & CollidedBelow) != 0; }
    int collisionFlags() const { return flags_; }
    // Of the last move: displacement over the frame time.
    Vector3 velocity() const { return velocity_; }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale, Vector3& offset) override;
    ShapeKey shapeKey() const override { return {center.x, center.y, center.z, radius, height, 0, 0, 0}; }
    float volume(Vector3) const override { return 0.0f; }
    bool hasBodyShape() const override { return false; }

private:
    int flags_ = 0;
    Vector3 velocity_;
    float fallSpeed_ = 0.0f;
};

}  // namespace engine
