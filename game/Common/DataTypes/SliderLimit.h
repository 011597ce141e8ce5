#pragma once
// A slider's range and whether it snaps to whole numbers (see Extensions::SetLimits).
#include "engine/core/Reflection.h"

namespace XQ {

struct SliderLimit {
    bool WholeNumbers = false;
    float Min = 0.0f;
    float Max = 0.0f;
    ENGINE_FIELDS(WholeNumbers, Min, Max)

    SliderLimit() = default;
    SliderLimit(bool wholeNumbers, float min, float max) : WholeNumbers(wholeNumbers), Min(min), Max(max) {}
};

}  // namespace XQ
