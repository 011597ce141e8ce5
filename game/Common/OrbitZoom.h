#pragma once
// The zoom step both orbit cameras share: a velocity that never carries its value past its limits.

namespace XQ::Common {

// Cuts `velocity` so that `value + velocity` stays within [min, max] (the minimum wins), then applies it.
inline void StepWithinLimits(float& value, float& velocity, float min, float max) {
    if (value + velocity < min) velocity = min - value;
    else if (value + velocity > max) velocity = max - value;
    value += velocity;
}

}  // namespace XQ::Common
