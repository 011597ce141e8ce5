/*
 * Shows and hides a popup by fading a dimming image and scaling a panel together, with the back
 * gate closed meanwhile. Show wraps In with the gate handling and OnShow, so In called alone does
 * neither; Out carries its own gate handling and OnHide, and Hide merely plays it. Both stop the
 * sequence in running_ before they start another.
 */
#include "game/Common/UI/Animation/UIPopUpAnimation.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/UiTweens.h"
#include "game/Common/Util/BackManager/BackManager.h"

namespace XQ::Common::UI::Animation {

void UIPopUpAnimation::Awake() {
    if (engine::Image* dim = DimImage.get()) dim->color.a = 0.0f;
    if (engine::GameObject* root = ScreenRoot.get()) root->SetActive(false);
}

void UIPopUpAnimation::OnDestroy() {
    StopRunning();
}

bool UIPopUpAnimation::IsAnimating() const {
    auto s = running_.lock();
    return s && s->IsActive() && !s->IsComplete();
}

void UIPopUpAnimation::StopRunning() {
    auto s = running_.lock();
    // Cleared before the kill, so code run by the kill handler finds no running sequence here.
    running_.reset();
    if (s && s->IsActive() && !s->IsComplete()) s->Kill();
}

void UIPopUpAnimation::Show(bool registerBack) {
    // Must come before the gate is closed: killing an unfinished sequence opens the gate again.
    StopRunning();
    BackManager::SetCanBack(false, nullptr);
    if (registerBack) {
        engine::Ref<UIPopUpAnimation> self(this);
        BackManager::RegisterBack([self] {
            if (UIPopUpAnimation* popup = self.get()) popup->Hide();
        });
    }
    engine::SequencePtr seq = In();
    engine::Ref<UIAnimationBase> self(this);
    seq->OnComplete([self] {
        BackManager::SetCanBack(true, nullptr);
        RunIfAlive(self, &UIAnimationBase::OnShow);
    });
    ReopenGateIfKilled(seq);
    running_ = seq;
    seq->Play();
}

engine::SequencePtr UIPopUpAnimation::In() {
    if (engine::GameObject* root = ScreenRoot.get()) root->SetActive(true);
    engine::SequencePtr seq = engine::Tweens::NewSequence();
    if (engine::Image* dim = DimImage.get()) seq->Insert(kDimAt, engine::UiTweens::Fade(dim, kDimAlpha, kDimIn));
    if (UIScaleAnim* panel = PopupRoot.get()) seq->Insert(kPanelAt, panel->In());
    return seq;
}

void UIPopUpAnimation::Hide() {
    StopRunning();
    engine::SequencePtr seq = Out();
    running_ = seq;
    seq->Play();
}

engine::SequencePtr UIPopUpAnimation::Out() {
    BackManager::SetCanBack(false, nullptr);
    engine::SequencePtr seq = engine::Tweens::NewSequence();
    if (engine::Image* dim = DimImage.get()) seq->Insert(kDimAt, engine::UiTweens::Fade(dim, 0.0f, kDimOut));
    if (UIScaleAnim* panel = PopupRoot.get()) seq->Insert(kPanelAt, panel->Out());
    engine::Ref<UIPopUpAnimation> self(this);
    seq->OnComplete([self] {
        if (UIPopUpAnimation* popup = self.get())
            if (engine::GameObject* root = popup->ScreenRoot.get()) root->SetActive(false);
        // The gate opens before OnHide runs, so a handler that closes it again, for instance by
        // showing another popup, keeps its setting.
        BackManager::SetCanBack(true, nullptr);
        RunIfAlive(self, &UIAnimationBase::OnHide);
    });
    ReopenGateIfKilled(seq);
    return seq;
}

}  // namespace XQ::Common::UI::Animation
