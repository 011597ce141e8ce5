#pragma once
// Base of the show/hide animations of the interface: each kind builds a show sequence (In)
// and a hide sequence (Out) anew on every call and reports their ends through OnShow and
// OnHide. A returned sequence plays by itself unless the caller puts it into a larger one.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/tween/Sequence.h"
#include "game/Common/DataTypes/Callbacks.h"

namespace XQ::Common::UI::Animation {

class UIAnimationBase : public engine::Component {
public:
    float InDuration = 0.15f;
    float OutDuration = 0.15f;
    float InDelay = 0.0f;
    float OutDelay = 0.0f;
    VoidCallback OnShow;
    VoidCallback OnHide;
    ENGINE_FIELDS(InDuration, OutDuration, InDelay, OutDelay)

    virtual engine::SequencePtr In() = 0;
    virtual engine::SequencePtr Out() = 0;

protected:
    // Ties the back gate to a running sequence: when the sequence is killed before it
    // completes (by other code, or with its owner), the gate is opened again so the back
    // button is never left shut. The sequence's own completion opens it as usual.
    static void ReopenGateIfKilled(const engine::SequencePtr& seq);
    // Runs a callback of this component only while the component lives.
    static void RunIfAlive(engine::Ref<UIAnimationBase> self, VoidCallback UIAnimationBase::*callback);
};

}  // namespace XQ::Common::UI::Animation
