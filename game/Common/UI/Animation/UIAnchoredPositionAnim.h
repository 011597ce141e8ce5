#pragma once
// Slides a rectangle between two anchored positions.
#include "engine/core/Object.h"
#include "engine/math/Vector2.h"
#include "engine/ui/RectTransform.h"
#include "game/Common/UI/Animation/UIAnimationBase.h"

namespace XQ::Common::UI::Animation {

class UIAnchoredPositionAnim : public UIAnimationBase {
    ENGINE_COMPONENT(UIAnchoredPositionAnim)
public:
    // The own rectangle when not set.
    engine::Ref<engine::RectTransform> Target;
    engine::Vector2 InPos;
    engine::Vector2 OutPos;
    ENGINE_FIELDS_WITH_BASE(UIAnimationBase, Target, InPos, OutPos)

    // Empty (and never completing) without a target.
    engine::SequencePtr In() override;
    engine::SequencePtr Out() override;

    void Awake() override;

private:
    engine::SequencePtr Move(engine::Vector2 to, float duration, float delay, VoidCallback UIAnimationBase::*done);
};

}  // namespace XQ::Common::UI::Animation
