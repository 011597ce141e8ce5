#pragma once
// A tyre's grip against its slip: rises from (0, 0) to the extremum with zero slope there,
// falls (or rises) to the asymptote with zero slope at both ends, and stays flat beyond.
#include "engine/core/Reflection.h"

namespace engine {

struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    // Grip scale of the ground under the tyre.
    float stiffness = 1.0f;
    ENGINE_FIELDS(extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness)

    // f(|slip|), without the stiffness.
    float Evaluate(float slip) const;
    // df/ds at |slip|.
    float Slope(float slip) const;
};

}  // namespace engine
