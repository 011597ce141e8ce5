#pragma once
// The ground under a wheel, as of the last physics step. All zero with no collider when the
// wheel is off the ground.
#include "engine/math/Vector3.h"

namespace engine {

class Collider;

struct WheelHit {
    Vector3 point;
    Vector3 normal;
    Vector3 forwardDir;
    Vector3 sidewaysDir;
    // Suspension load, newtons.
    float force = 0.0f;
    // Positive when the tread is slower than the ground (braking), negative under wheelspin.
    float forwardSlip = 0.0f;
    // Positive when the contact slides toward the wheel's right.
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

}  // namespace engine
