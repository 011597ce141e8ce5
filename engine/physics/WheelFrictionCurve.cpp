/*
 * Evaluates grip as a parabola up to the extremum, a smoothstep to the asymptote and a constant
 * beyond; Slope differentiates the same three pieces, so both must change together.
 */
#include "engine/physics/WheelFrictionCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

float WheelFrictionCurve::Evaluate(float slip) const {
    float s = std::fabs(slip);
    float se = std::max(extremumSlip, 1e-4f);
    if (s <= se) {
        float u = s / se;
        return extremumValue * (2.0f * u - u * u);
    }
    float sa = asymptoteSlip;
    // Without this exit for an asymptote at or before the extremum, the blend would divide by zero
    // or run backwards.
    if (sa <= se || s >= sa) return asymptoteValue;
    float t = (s - se) / (sa - se);
    return extremumValue + (asymptoteValue - extremumValue) * t * t * (3.0f - 2.0f * t);
}

float WheelFrictionCurve::Slope(float slip) const {
    float s = std::fabs(slip);
    float se = std::max(extremumSlip, 1e-4f);
    if (s <= se) return extremumValue * (2.0f - 2.0f * s / se) / se;
    float sa = asymptoteSlip;
    if (sa <= se || s >= sa) return 0.0f;
    float t = (s - se) / (sa - se);
    return (asymptoteValue - extremumValue) * 6.0f * t * (1.0f - t) / (sa - se);
}

}  // namespace engine
