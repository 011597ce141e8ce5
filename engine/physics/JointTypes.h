#pragma once
// Small value records shared by joints and wheel suspensions.
#include <limits>

#include "engine/core/Reflection.h"

namespace engine {

// A spring toward a target: for a wheel suspension, targetPosition is the rest point along
// the travel (0 full extension, 1 full compression); for a hinge, the target angle in degrees.
struct JointSpring {
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;
    ENGINE_FIELDS(spring, damper, targetPosition)
};

struct JointLimits {
    float min = 0.0f;  // degrees
    float max = 0.0f;
    float bounciness = 0.0f;
    float bounceMinVelocity = 0.2f;
    float contactDistance = 0.0f;
    ENGINE_FIELDS(min, max, bounciness, bounceMinVelocity, contactDistance)
};

struct JointMotor {
    float targetVelocity = 0.0f;  // degrees per second
    float force = 0.0f;
    bool freeSpin = false;
    ENGINE_FIELDS(targetVelocity, force, freeSpin)
};

// A limit of a configurable joint: metres for the linear one, degrees for the angular ones.
struct SoftJointLimit {
    float limit = 0.0f;
    float bounciness = 0.0f;
    float contactDistance = 0.0f;
    ENGINE_FIELDS(limit, bounciness, contactDistance)
};

struct SoftJointLimitSpring {
    float spring = 0.0f;
    float damper = 0.0f;
    ENGINE_FIELDS(spring, damper)
};

enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };

}  // namespace engine
