#pragma once
// The game's one message popup, reached through static calls from every scene: one-button
// messages, two-button confirmations and the generic error. It lives in the first scene and
// survives scene loads. Texts and labels are shown as given (pass translated, display-ready
// texts); the multi-line message field shapes Arabic itself.
//
//   PopUps::ShowTwoBttnsPopup(title, msg, [] { Quit(); }, nullptr, ok, cancel, true, false);
//   PopUps::ShowGenericError(404, nullptr);
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/Common/DataTypes/Callbacks.h"
#include "game/Common/UI/Animation/UIPopUpAnimation.h"
#include "game/Common/UI/RtlLabel.h"

class PopUps : public XQ::Common::UI::Animation::UIPopUpAnimation {
    ENGINE_COMPONENT(PopUps)
public:
    struct LabeledButton {
        engine::Ref<engine::Button> Bttn;
        engine::Ref<engine::Text> Label;
        ENGINE_FIELDS(Bttn, Label)
    };

    // The popup in use: the latest one created.
    static PopUps* Instance();

    engine::Ref<engine::Text> TitleTxt;
    engine::Ref<engine::Text> MessageTxt;
    engine::Ref<XQ::Common::UI::RtlLabel> MessageTxtMultiline;
    engine::Ref<engine::Button> XBttn;  // optional; acts as cancel
    engine::Ref<engine::GameObject> TwoBttnsGroup;
    LabeledButton SubmitBttn;
    LabeledButton CancelBttn;
    engine::Ref<engine::GameObject> SingleBttnGroup;
    LabeledButton SingleSubmitBttn;
    ENGINE_FIELDS_WITH_BASE(UIPopUpAnimation, TitleTxt, MessageTxt, MessageTxtMultiline, XBttn, TwoBttnsGroup,
                            SubmitBttn, CancelBttn, SingleBttnGroup, SingleSubmitBttn)

    XQ::VoidCallback submitCallback;
    XQ::VoidCallback cancelCallback;

    // Each returns false (with an error log) when no popup exists yet.
    static bool ShowSingleBttnPopup(const std::string& title, const std::string& msg, XQ::VoidCallback onSubmit,
                                    const std::string& bttnLabel, bool isMessageMultiline);
    static bool ShowTwoBttnsPopup(const std::string& title, const std::string& msg, XQ::VoidCallback onSubmit,
                                  XQ::VoidCallback onCancel, const std::string& submitBttnLabel,
                                  const std::string& cancelBttnLabel, bool registerBack, bool isMessageMultiline);
    static bool ShowGenericError(XQ::VoidCallback onSubmit);
    static bool ShowGenericError(int errorCode, XQ::VoidCallback onSubmit);
    static bool ShowGenericError(const std::string& errorCode, XQ::VoidCallback onSubmit);
    // "error-msg-with-code" with every {0} replaced by the code, shaped for display.
    static std::string ErrorMessageWithCode(const std::string& errorCode);

    // Whether the current showing still has its back action on the stack.
    bool backActionPending() const { return backPending_; }

    void Awake() override;
    void OnDestroy() override;

    static void ResetStatics();

private:
    void PlaceMessage(const std::string& title, const std::string& msg, bool multiline);
    // Takes this showing's own back action off the stack when it is still there.
    void DropPendingBack();
    void OnSubmitPressed();
    void OnCancelPressed();

    bool backPending_ = false;
};
