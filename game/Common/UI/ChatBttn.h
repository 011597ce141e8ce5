#pragma once
// The chat button of the in-game interface. The in-game chat wires the button and fills the
// two labels; this component only pulses the new-messages indicator.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "game/Common/UI/RtlLabel.h"

class ChatBttn : public engine::Component {
    ENGINE_COMPONENT(ChatBttn)
public:
    static constexpr float kPulseScale = 1.35f, kPulseSeconds = 0.35f;

    engine::Ref<engine::Button> OpenChatBttn;
    engine::Ref<XQ::Common::UI::RtlLabel> OuterSenderNameTxt;
    engine::Ref<XQ::Common::UI::RtlLabel> OuterMessageTxt;
    engine::Ref<engine::Transform> NewMessagesIndicator;
    ENGINE_FIELDS(OpenChatBttn, OuterSenderNameTxt, OuterMessageTxt, NewMessagesIndicator)

    // Restarts the pulse: scale 1 to 1.35 and back, for ever.
    void AnimateNewMessagesIndicator();

    void Start() override;
    void OnDestroy() override;
};
