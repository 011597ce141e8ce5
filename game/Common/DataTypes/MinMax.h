#pragma once
// A float range, as the garage's slider settings hold them.
#include "engine/core/Reflection.h"

namespace XQ {

struct MinMax {
    float Min = 0.0f;
    float Max = 0.0f;
    ENGINE_FIELDS(Min, Max)

    MinMax() = default;
    MinMax(float min, float max) : Min(min), Max(max) {}

    // Max is tested first, so when Min lies above Max every value above Max gives Max.
    float ClampValue(float value) const {
        if (value > Max) return Max;
        if (value < Min) return Min;
        return value;
    }
};

}  // namespace XQ
