#include "game/Common/UI/Animation/UIAnimGroup.h"

#include "engine/tween/Tweens.h"
#include "game/Common/Util/BackManager/BackManager.h"

namespace XQ::Common::UI::Animation {

namespace {
// The members' sequences are built with automatic start off, so none of them starts on its
// own before the group holds it; the earlier setting is put back however the build ends.
struct AutoPlayOff {
    bool before = engine::Tweens::defaultAutoPlay();
    AutoPlayOff() { engine::Tweens::set_defaultAutoPlay(false); }
    ~AutoPlayOff() { engine::Tweens::set_defaultAutoPlay(before); }
};
}  // namespace

engine::SequencePtr UIAnimGroup::Play(bool in) {
    engine::SequencePtr seq = engine::Tweens::NewSequence();
    if (isPlaying_) return seq;
    isPlaying_ = true;
    {
        AutoPlayOff scope;
        for (const auto& member : UIAnimations) {
            UIAnimationBase* anim = member.get();
            if (!anim || anim == this) continue;
            seq->Insert(in ? InDelay : OutDelay, in ? anim->In() : anim->Out());
        }
    }
    BackManager::SetCanBack(false, nullptr);
    engine::Ref<UIAnimGroup> self(this);
    seq->OnComplete([self, in] {
        UIAnimGroup* group = self.get();
        if (group) group->isPlaying_ = false;
        BackManager::SetCanBack(true, nullptr);
        if (!group) return;
        if (in)
            group->OnInComplete.Invoke();
        else
            group->OnOutComplete.Invoke();
        RunIfAlive(self, in ? &UIAnimationBase::OnShow : &UIAnimationBase::OnHide);
    });
    // Killed before its end: the group is idle again and the gate open.
    std::weak_ptr<engine::Sequence> weak = seq;
    seq->OnKill([self, weak] {
        auto s = weak.lock();
        if (s && s->IsComplete()) return;
        if (UIAnimGroup* group = self.get()) group->isPlaying_ = false;
        if (BackManager::HasInstance()) BackManager::SetCanBack(true, nullptr);
    });
    running_ = seq;
    seq->Play();
    return seq;
}

engine::SequencePtr UIAnimGroup::In() {
    return Play(true);
}

engine::SequencePtr UIAnimGroup::Out() {
    return Play(false);
}

void UIAnimGroup::OnDestroy() {
    // A group that goes away mid-play must not keep the gate shut.
    if (auto s = running_.lock(); s && s->IsActive() && !s->IsComplete()) s->Kill();
}

}  // namespace XQ::Common::UI::Animation
