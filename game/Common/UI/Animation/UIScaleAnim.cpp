/*
 * Builds the two sequences that pop a panel in and out, each made of a fade and a scale inserted
 * at the same delay so they run side by side. Awake has to come first: it takes the canvas group
 * both builders need and collapses the panel. The end of a sequence is passed on through a
 * reference to the component and RunIfAlive.
 */
#include "game/Common/UI/Animation/UIScaleAnim.h"

#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/UiTweens.h"

namespace XQ::Common::UI::Animation {

namespace {
engine::TweenPtr ScaleTo(engine::Transform* t, float to, float duration, const engine::AnimationCurve& curve) {
    engine::TweenPtr tw = engine::TransformTweens::Scale(t, to, duration);
    // An empty curve is not applied, so the tween keeps its default ease.
    if (curve.length() > 0) tw->SetEase(curve);
    return tw;
}
}  // namespace

void UIScaleAnim::Awake() {
    target = GetComponent<engine::CanvasGroup>();
    if (engine::CanvasGroup* group = target.get()) group->alpha = 0.0f;
    transform()->set_localScale(engine::Vector3(0, 0, 0));
}

engine::SequencePtr UIScaleAnim::In() {
    engine::SequencePtr seq = engine::Tweens::NewSequence();
    engine::CanvasGroup* group = target.get();
    // Returns before OnComplete is set, so OnShow does not run here.
    if (!group) return seq;
    seq->Insert(InDelay, engine::UiTweens::Fade(group, 1.0f, kInFade));
    seq->Insert(InDelay, ScaleTo(transform(), 1.0f, kInScale, InCurve));
    engine::Ref<UIAnimationBase> self(this);
    seq->OnComplete([self] { RunIfAlive(self, &UIAnimationBase::OnShow); });
    return seq;
}

engine::SequencePtr UIScaleAnim::Out() {
    engine::SequencePtr seq = engine::Tweens::NewSequence();
    engine::CanvasGroup* group = target.get();
    if (!group) return seq;
    seq->Insert(OutDelay, ScaleTo(transform(), 0.0f, kOutScale, OutCurve));
    // The panel is invisible at OutDelay + 0.2 s, but OnHide waits for the longer scale at
    // OutDelay + 0.25 s.
    seq->Insert(OutDelay, engine::UiTweens::Fade(group, 0.0f, kOutFade));
    engine::Ref<UIAnimationBase> self(this);
    seq->OnComplete([self] { RunIfAlive(self, &UIAnimationBase::OnHide); });
    return seq;
}

}  // namespace XQ::Common::UI::Animation
