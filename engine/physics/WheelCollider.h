#pragma once
// A wheel with suspension and tyre friction, driven by our own model over a ray cast:
// its origin is the top of the suspension travel and the wheel hangs along local -y.
// The forces go to the rigid body in its parents.
#include "engine/physics/Collider.h"
#include "engine/physics/JointTypes.h"
#include "engine/physics/WheelFrictionCurve.h"
#include "engine/physics/WheelHit.h"

namespace engine {

class WheelCollider : public Collider {
    ENGINE_COMPONENT(WheelCollider)
public:
    WheelCollider();
    ~WheelCollider() override;

    // Offset of the suspension's top from the object's origin, local space.
    Vector3 center;
    float radius = 0.5f;
    float suspensionDistance = 0.3f;
    JointSpring suspensionSpring{35000.0f, 4500.0f, 0.5f};
    // Forces act this far above the contact point, along the suspension's up.
    float forceAppPointDistance = 0.0f;
    float mass = 20.0f;
    float wheelDampingRate = 0.25f;
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    ENGINE_FIELDS(isTrigger, sharedMaterial, center, radius, suspensionDistance, suspensionSpring,
                  forceAppPointDistance, mass, wheelDampingRate, forwardFriction, sidewaysFriction)

    // Kept until set again. Newton metres; degrees about local up, positive turns right.
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;

    // Signed, positive rolling forward; 0 while disabled or inactive.
    float rpm() const;
    bool isGrounded() const;
    // This wheel's share of the body's mass.
    float sprungMass() const { return sprungMass_; }
    // False with an all-zero record when not on the ground.
    bool GetGroundHit(WheelHit& hit) const;
    // Wheel centre and rotation (the body's, turned by the steer angle and the spin).
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    // Wheel sub-steps of the whole body: `stepsBelow` under `speedThreshold` m/s, else `stepsAbove`.
    void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove);
    Bounds bounds() const override;

    void OnEnable() override;
    void OnDisable() override;

protected:
    std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale, Vector3& offset) override;
    ShapeKey shapeKey() const override { return {}; }
    float volume(Vector3) const override { return 0.0f; }
    bool hasBodyShape() const override { return false; }

private:
    friend class WheelSolver;
    friend class PhysicsWorld;
    WheelHit hit_;
    bool grounded_ = false;
    float omega_ = 0.0f;      // rad/s
    float spinAngle_ = 0.0f;  // degrees, for the pose
    float extension_ = 0.0f;  // metres below the origin
    float sprungMass_ = 0.0f;
    bool simulated_ = false;
};

}  // namespace engine
