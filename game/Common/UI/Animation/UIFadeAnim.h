#pragma once
// Fades an image (or, without one, a canvas group) between two alphas. Without either target
// it still reports completion, at once.
#include "engine/core/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "game/Common/UI/Animation/UIAnimationBase.h"

namespace XQ::Common::UI::Animation {

class UIFadeAnim : public UIAnimationBase {
    ENGINE_COMPONENT(UIFadeAnim)
public:
    engine::Ref<engine::Image> TargetImg;
    engine::Ref<engine::CanvasGroup> TargetGroup;  // used only without TargetImg
    float InValue = 1.0f;
    float OutValue = 0.0f;
    ENGINE_FIELDS_WITH_BASE(UIAnimationBase, TargetImg, TargetGroup, InValue, OutValue)

    engine::SequencePtr In() override;
    engine::SequencePtr Out() override;

    void Awake() override;

private:
    engine::SequencePtr Fade(float to, float duration, float delay, VoidCallback UIAnimationBase::*done);
};

}  // namespace XQ::Common::UI::Animation
