#pragma once
// Base of the joints: ties the body on this object to `connectedBody` (or to the world when
// null). Added, changed and removed at any time; takes effect at the next physics step.
#include <limits>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/JointTypes.h"
#include "engine/physics/Rigidbody.h"

class btGeneric6DofSpring2Constraint;
struct btJointFeedback;

namespace engine {

class Rigidbody;
class PhysicsWorld;

class Joint : public Component {
public:
    Joint();
    ~Joint() override;

    Ref<Rigidbody> connectedBody;
    // In this body's local space.
    Vector3 anchor;
    Vector3 axis = Vector3::right();
    bool autoConfigureConnectedAnchor = true;
    // In the connected body's local space (world space without one); filled in when automatic.
    Vector3 connectedAnchor;
    float breakForce = std::numeric_limits<float>::infinity();
    float breakTorque = std::numeric_limits<float>::infinity();
    bool enableCollision = false;
    float massScale = 1.0f;
    float connectedMassScale = 1.0f;
    ENGINE_FIELDS(connectedBody, anchor, axis, autoConfigureConnectedAnchor, connectedAnchor, breakForce,
                  breakTorque, enableCollision, massScale, connectedMassScale)

    // Force and torque the joint applied at the last step (world space).
    Vector3 currentForce() const;
    Vector3 currentTorque() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Limits, motors and springs: applied to the constraint at every step.
    virtual void Configure(btGeneric6DofSpring2Constraint& c) = 0;
    virtual Vector3 secondaryAxisValue() const { return Vector3::up(); }
    virtual bool axesInWorldSpace() const { return false; }
    // Angle (degrees) and speed (degrees/s) about the primary axis, for hinges.
    float primaryAngle() const;
    float primaryVelocity() const;

private:
    friend class PhysicsWorld;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint_;
    std::unique_ptr<btJointFeedback> feedback_;
    Rigidbody* builtBody_ = nullptr;
    Rigidbody* builtConnected_ = nullptr;
    bool builtCollision_ = false;
    bool registered_ = false;
    bool broken_ = false;
};

}  // namespace engine
