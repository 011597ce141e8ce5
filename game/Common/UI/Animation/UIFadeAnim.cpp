/*
 * Starts the target at OutValue on Awake, so the first In fades from the hidden state; In and Out
 * both go through Fade, which picks the target anew on each call.
 */
#include "game/Common/UI/Animation/UIFadeAnim.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/UiTweens.h"

namespace XQ::Common::UI::Animation {

void UIFadeAnim::Awake() {
    if (engine::Image* img = TargetImg.get()) {
        img->color.a = OutValue;
    } else if (engine::CanvasGroup* group = TargetGroup.get()) {
        group->alpha = OutValue;
    }
}

engine::SequencePtr UIFadeAnim::Fade(float to, float duration, float delay, VoidCallback UIAnimationBase::*done) {
    engine::SequencePtr seq = engine::Tweens::NewSequence();
    if (engine::Image* img = TargetImg.get())
        seq->Insert(delay, engine::UiTweens::Fade(img, to, duration));
    else if (engine::CanvasGroup* group = TargetGroup.get())
        seq->Insert(delay, engine::UiTweens::Fade(group, to, duration));
    // The handler holds a checked reference instead of a plain pointer: if the component is gone
    // when the fade ends, the callback is skipped.
    engine::Ref<UIAnimationBase> self(this);
    seq->OnComplete([self, done] { RunIfAlive(self, done); });
    return seq;
}

engine::SequencePtr UIFadeAnim::In() {
    return Fade(InValue, InDuration, InDelay, &UIAnimationBase::OnShow);
}

engine::SequencePtr UIFadeAnim::Out() {
    return Fade(OutValue, OutDuration, OutDelay, &UIAnimationBase::OnHide);
}

}  // namespace XQ::Common::UI::Animation
