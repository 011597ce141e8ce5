/*
 * Maps the hinge onto a six-axis constraint: axis 3 is the turning axis and gets the limits, motor
 * and spring in radians, while the other five are locked.
 */
#include "engine/physics/HingeJoint.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

void HingeJoint::Configure(btGeneric6DofSpring2Constraint& c) {
    for (int i = 0; i < 3; ++i) c.setLimit(i, 0.0f, 0.0f);
    c.setLimit(4, 0.0f, 0.0f);
    c.setLimit(5, 0.0f, 0.0f);
    if (useLimits) {
        // Limits entered in reverse are sorted, so min 90 and max -45 give -45 to 90.
        float lo = std::max(-179.0f, std::min(limits.min, limits.max)) * Mathf::Deg2Rad;
        float hi = std::min(179.0f, std::max(limits.min, limits.max)) * Mathf::Deg2Rad;
        c.setLimit(3, lo, hi);
        c.setBounce(3, Mathf::Clamp01(limits.bounciness));
    } else {
        // A lower bound above the upper one leaves the axis free in Bullet.
        c.setLimit(3, 1.0f, -1.0f);
    }
    // Set in both cases, so switching the motor off also reaches an existing constraint.
    c.enableMotor(3, useMotor);
    if (useMotor) {
        c.setTargetVelocity(3, motor.targetVelocity * Mathf::Deg2Rad);
        c.setMaxMotorForce(3, std::max(0.0f, motor.force));
    }
    c.enableSpring(3, useSpring);
    if (useSpring) {
        c.setStiffness(3, std::max(0.0f, spring.spring));
        c.setDamping(3, std::max(0.0f, spring.damper));
        c.setEquilibriumPoint(3, spring.targetPosition * Mathf::Deg2Rad);
    }
}

}  // namespace engine
