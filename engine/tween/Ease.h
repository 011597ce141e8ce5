#pragma once
// Easing functions: map the linear progress t (0..1) of a tween to the eased progress.
#include "engine/math/AnimationCurve.h"

namespace engine {

enum class Ease {
    Unset,  // the library's default ease (Tweens::defaultEase)
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
    Curve,  // an AnimationCurve evaluated over 0..1
};

class EaseFunctions {
public:
    static constexpr float kDefaultOvershoot = 1.70158f;
    // `overshoot` is the back overshoot, or the elastic amplitude (values below 1 read as 1);
    // `period` is the elastic period (0: the standard 0.3, 0.45 for in-out).
    static float Evaluate(Ease ease, float t, float overshoot = kDefaultOvershoot, float period = 0.0f);
    static float Evaluate(const AnimationCurve& curve, float t);
};

}  // namespace engine
