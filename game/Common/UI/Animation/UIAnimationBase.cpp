#include "game/Common/UI/Animation/UIAnimationBase.h"

#include "game/Common/Util/BackManager/BackManager.h"

namespace XQ::Common::UI::Animation {

void UIAnimationBase::ReopenGateIfKilled(const engine::SequencePtr& seq) {
    if (!seq) return;
    // A killed tween reports OnKill; a completed one reports OnComplete first (and then OnKill
    // when it is let go), so only a kill without completion reopens the gate here.
    std::weak_ptr<engine::Sequence> weak = seq;
    seq->OnKill([weak] {
        auto s = weak.lock();
        // No manager means no gate to reopen (and none should be made during a reset).
        if (s && !s->IsComplete() && BackManager::HasInstance()) BackManager::SetCanBack(true, nullptr);
    });
}

void UIAnimationBase::RunIfAlive(engine::Ref<UIAnimationBase> self, VoidCallback UIAnimationBase::*callback) {
    UIAnimationBase* alive = self.get();
    if (!alive) return;
    VoidCallback copy = alive->*callback;  // the handler may replace the callback
    copy.Invoke();
}

}  // namespace XQ::Common::UI::Animation
