#pragma once
// Pops a panel in by scale and fade, and out again. The panel starts collapsed and invisible;
// its timings are fixed (in: alpha 0.15 s, scale 0.35 s; out: scale 0.25 s, alpha 0.2 s).
#include "engine/core/Object.h"
#include "engine/math/AnimationCurve.h"
#include "engine/ui/CanvasGroup.h"
#include "game/Common/UI/Animation/UIAnimationBase.h"

namespace XQ::Common::UI::Animation {

class UIScaleAnim : public UIAnimationBase {
    ENGINE_COMPONENT(UIScaleAnim)
public:
    static constexpr float kInFade = 0.15f, kInScale = 0.35f, kOutScale = 0.25f, kOutFade = 0.2f;

    engine::AnimationCurve InCurve;   // ease of the scale-up (the library's default when empty)
    engine::AnimationCurve OutCurve;  // ease of the scale-down
    // The canvas group on the own object, taken at creation.
    engine::Ref<engine::CanvasGroup> target;
    ENGINE_FIELDS_WITH_BASE(UIAnimationBase, InCurve, OutCurve)

    // Empty (and never completing) without a canvas group.
    engine::SequencePtr In() override;
    engine::SequencePtr Out() override;
    // For buttons: start In or Out and let it play.
    void InTest() { In(); }
    void OutTest() { Out(); }

    void Awake() override;
};

}  // namespace XQ::Common::UI::Animation
