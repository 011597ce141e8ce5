#pragma once
// Plays several animations together. While the group plays, the back gate is closed and a
// second request (either direction) is ignored.
#include <vector>

#include "engine/core/Object.h"
#include "game/Common/DataTypes/VessaEvent.h"
#include "game/Common/UI/Animation/UIAnimationBase.h"

namespace XQ::Common::UI::Animation {

class UIAnimGroup : public UIAnimationBase {
    ENGINE_COMPONENT(UIAnimGroup)
public:
    std::vector<engine::Ref<UIAnimationBase>> UIAnimations;
    VessaVoidCallback OnInComplete;
    VessaVoidCallback OnOutComplete;
    ENGINE_FIELDS_WITH_BASE(UIAnimationBase, UIAnimations, OnInComplete, OnOutComplete)

    bool IsPlaying() const { return isPlaying_; }

    // Empty, changing nothing, while the group plays.
    engine::SequencePtr In() override;
    engine::SequencePtr Out() override;
    void InTest() { In(); }
    void OutTest() { Out(); }

    void OnDestroy() override;

private:
    engine::SequencePtr Play(bool in);

    bool isPlaying_ = false;
    std::weak_ptr<engine::Sequence> running_;
};

}  // namespace XQ::Common::UI::Animation
