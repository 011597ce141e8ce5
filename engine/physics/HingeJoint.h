#pragma once
#include "engine/physics/Joint.h"

namespace engine {

// Turns about `axis` through `anchor`, with optional limits, spring and motor (degrees).
class HingeJoint : public Joint {
    ENGINE_COMPONENT(HingeJoint)
public:
    bool useLimits = false;
    JointLimits limits;
    bool useSpring = false;
    JointSpring spring;
    bool useMotor = false;
    JointMotor motor;
    ENGINE_FIELDS_WITH_BASE(Joint, useLimits, limits, useSpring, spring, useMotor, motor)

    float angle() const { return primaryAngle(); }
    float velocity() const { return primaryVelocity(); }

protected:
    void Configure(btGeneric6DofSpring2Constraint& c) override;
};

}  // namespace engine
