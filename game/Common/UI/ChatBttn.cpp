/*
 * Runs an endless scale pulse on the indicator, from Start until the component is destroyed.
 */
#include "game/Common/UI/ChatBttn.h"

#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"

void ChatBttn::Start() {
    if (NewMessagesIndicator) AnimateNewMessagesIndicator();
}

void ChatBttn::AnimateNewMessagesIndicator() {
    engine::Transform* t = NewMessagesIndicator.get();
    if (!t) return;
    // Without this, a second call would leave two tweens writing the same scale.
    engine::Tweens::Kill(t);
    t->set_localScale(engine::Vector3(1, 1, 1));
    engine::TransformTweens::Scale(t, engine::Vector3(kPulseScale, kPulseScale, kPulseScale), kPulseSeconds)
        ->SetEase(engine::Ease::InOutBack)
        ->SetLoops(-1, engine::LoopType::Yoyo);
}

void ChatBttn::OnDestroy() {
    // The loop has no end of its own, so it has to be stopped here.
    if (engine::Transform* t = NewMessagesIndicator.get()) engine::Tweens::Kill(t);
}
