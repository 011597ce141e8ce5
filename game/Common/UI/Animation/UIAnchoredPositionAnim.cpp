/*
 * Puts the rectangle at OutPos on Awake; In and Out then share Move, differing only in end point,
 * timing and callback.
 */
#include "game/Common/UI/Animation/UIAnchoredPositionAnim.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/UiTweens.h"

namespace XQ::Common::UI::Animation {

void UIAnchoredPositionAnim::Awake() {
    if (!Target) Target = dynamic_cast<engine::RectTransform*>(transform());
    if (Target) Target->set_anchoredPosition(OutPos);
}

engine::SequencePtr UIAnchoredPositionAnim::Move(engine::Vector2 to, float duration, float delay,
                                                 VoidCallback UIAnimationBase::*done) {
    engine::SequencePtr seq = engine::Tweens::NewSequence();
    engine::RectTransform* target = Target.get();
    // Returns before the completion handler is attached, so neither OnShow nor OnHide runs without
    // a target.
    if (!target) return seq;
    seq->Insert(delay, engine::UiTweens::AnchorPos(target, to, duration, false));
    engine::Ref<UIAnimationBase> self(this);
    // The callback is looked up by member pointer at the end, so one assigned while the slide runs
    // is still called.
    seq->OnComplete([self, done] { RunIfAlive(self, done); });
    return seq;
}

engine::SequencePtr UIAnchoredPositionAnim::In() {
    return Move(InPos, InDuration, InDelay, &UIAnimationBase::OnShow);
}

engine::SequencePtr UIAnchoredPositionAnim::Out() {
    return Move(OutPos, OutDuration, OutDelay, &UIAnimationBase::OnHide);
}

}  // namespace XQ::Common::UI::Animation
