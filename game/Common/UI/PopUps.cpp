/*
 * Fills one shared popup with the texts of a request and routes its buttons and the back key to
 * the caller's callbacks. The static calls find the popup through Current, drop the back action of
 * the previous showing, set texts, groups and callbacks, then call Show. backPending_ ties the
 * popup to its entry in BackManager and has to be cleared whenever that entry is used or removed.
 * The one-button layout answers through its back action, the two-button layout through
 * submitCallback and cancelCallback.
 */
#include "game/Common/UI/PopUps.h"

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "game/Common/Extensions/StringExtension.h"
#include "game/Common/Util/BackManager/BackManager.h"
#include "game/Common/Util/Localization/Translation.h"

namespace {

engine::Ref<PopUps>& Current() {
    static engine::Ref<PopUps> current;
    // The static initializer runs once, on first use, so the reset hook is added a single time
    // however often Current is called.
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { current.reset(); });
        return true;
    }();
    (void)hooked;
    return current;
}

// Returns null after logging, which the two show methods turn into false; what names the kind of
// popup in the log.
PopUps* Require(const char* what) {
    PopUps* p = Current().get();
    if (!p) engine::Log::Error(std::string("[PopUps] : no popup in the scene; ") + what + " not shown");
    return p;
}

void SetLabel(const PopUps::LabeledButton& b, const std::string& label) {
    if (engine::Text* t = b.Label.get()) t->text = label;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    // The search resumes behind the inserted text, so a code that itself contains {0} is not
    // replaced again without end. In "E {0}" with 404 the match at 2 is replaced and the search
    // goes on at 5. what must not be empty, as an empty string matches at every position.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

PopUps* PopUps::Instance() {
    return Current().get();
}

void PopUps::ResetStatics() {
    Current().reset();
}

void PopUps::Awake() {
    UIPopUpAnimation::Awake();
    Current() = this;
    engine::Object::DontDestroyOnLoad(transform()->root()->gameObject());
    engine::Ref<PopUps> self(this);
    if (engine::Button* b = SubmitBttn.Bttn.get())
        b->onClick.Add([self] {
            if (self) self->OnSubmitPressed();
        });
    // The single button has no handler of its own: performing back runs the action registered by
    // ShowSingleBttnPopup, so the button and the back key do the same.
    if (engine::Button* b = SingleSubmitBttn.Bttn.get())
        b->onClick.Add([] { XQ::BackManager::PerformBack(); });
    if (engine::Button* b = CancelBttn.Bttn.get())
        b->onClick.Add([self] {
            if (self) self->OnCancelPressed();
        });
    if (engine::Button* b = XBttn.get())
        b->onClick.Add([self] {
            if (self) self->OnCancelPressed();
        });
}

void PopUps::OnDestroy() {
    // Once a newer popup has taken over, the destruction of the older one must not clear the
    // reference to it.
    if (Current().get() == this) Current().reset();
    UIPopUpAnimation::OnDestroy();
}

void PopUps::DropPendingBack() {
    // Without this check a second call could take an entry off the stack that belongs to another
    // screen.
    if (!backPending_) return;
    backPending_ = false;
    XQ::BackManager::RemoveBack();
}

void PopUps::OnSubmitPressed() {
    DropPendingBack();
    // The copy keeps the running handler intact when that handler shows another popup, which
    // assigns submitCallback anew.
    XQ::VoidCallback cb = submitCallback;  // a handler may show the next popup
    cb.Invoke();
    Hide();
}

void PopUps::OnCancelPressed() {
    DropPendingBack();
    XQ::VoidCallback cb = cancelCallback;
    cb.Invoke();
    Hide();
}

// The field not in use is emptied, so the text of an earlier showing does not remain beside the
// new one.
void PopUps::PlaceMessage(const std::string& title, const std::string& msg, bool multiline) {
    if (engine::Text* t = TitleTxt.get()) t->text = title;
    if (engine::Text* m = MessageTxt.get()) m->text = multiline ? std::string() : msg;
    if (XQ::Common::UI::RtlLabel* m = MessageTxtMultiline.get()) m->set_text(multiline ? msg : std::string());
}

bool PopUps::ShowSingleBttnPopup(const std::string& title, const std::string& msg, XQ::VoidCallback onSubmit,
                                 const std::string& bttnLabel, bool isMessageMultiline) {
    PopUps* p = Require("message");
    if (!p) return false;
    // A message replacing an open one takes the earlier one's back action with it, so that
    // action cannot run later on the new message.
    p->DropPendingBack();
    p->PlaceMessage(title, msg, isMessageMultiline);
    if (engine::GameObject* g = p->SingleBttnGroup.get()) g->SetActive(true);
    if (engine::GameObject* g = p->TwoBttnsGroup.get()) g->SetActive(false);
    SetLabel(p->SingleSubmitBttn, bttnLabel);
    // The confirmation callbacks of an earlier two-button showing do not belong to this one.
    p->submitCallback = nullptr;
    p->cancelCallback = nullptr;
    engine::Ref<PopUps> self(p);
    p->backPending_ = true;
    XQ::BackManager::RegisterBack([self, onSubmit] {
        // Cleared before onSubmit runs, so a popup opened from there finds nothing pending and
        // does not call RemoveBack for an action already used.
        if (PopUps* popup = self.get()) popup->backPending_ = false;
        onSubmit.Invoke();
        XQ::BackManager::SetCanBack(true, nullptr);
        if (PopUps* popup = self.get()) popup->Hide();
    });
    p->Show(false);
    return true;
}

bool PopUps::ShowTwoBttnsPopup(const std::string& title, const std::string& msg, XQ::VoidCallback onSubmit,
                               XQ::VoidCallback onCancel, const std::string& submitBttnLabel,
                               const std::string& cancelBttnLabel, bool registerBack, bool isMessageMultiline) {
    PopUps* p = Require("confirmation");
    if (!p) return false;
    p->DropPendingBack();
    p->PlaceMessage(title, msg, isMessageMultiline);
    p->submitCallback = [onSubmit] {
        onSubmit.Invoke();
        // Comes after the caller's handler, so this call has the last word on whether back is
        // allowed.
        XQ::BackManager::SetCanBack(true, nullptr);
    };
    p->cancelCallback = [onCancel] {
        onCancel.Invoke();
        XQ::BackManager::SetCanBack(true, nullptr);
    };
    // Without registerBack this showing adds no back action, and DropPendingBack has nothing to
    // remove later.
    if (registerBack) {
        engine::Ref<PopUps> self(p);
        p->backPending_ = true;
        XQ::BackManager::RegisterBack([self] {
            PopUps* popup = self.get();
            if (!popup) return;
            popup->backPending_ = false;  // consumed by this press
            // Going through the button's click also runs any other listeners on it;
            // OnCancelPressed then finds the flag already cleared and leaves the stack alone.
            if (engine::Button* cancel = popup->CancelBttn.Bttn.get())
                cancel->onClick.Invoke();
            else
                popup->OnCancelPressed();
        });
    }
    SetLabel(p->SubmitBttn, submitBttnLabel);
    SetLabel(p->CancelBttn, cancelBttnLabel);
    if (engine::GameObject* g = p->SingleBttnGroup.get()) g->SetActive(false);
    if (engine::GameObject* g = p->TwoBttnsGroup.get()) g->SetActive(true);
    p->Show(false);
    return true;
}

std::string PopUps::ErrorMessageWithCode(const std::string& errorCode) {
    // Formatted first, then shaped: the code sits inside the Arabic sentence.
    return XQ::Common::StringExtension::FixRtlLetters(ReplaceAll(XQ::Translation::Get("error-msg-with-code"), "{0}", errorCode));
}

bool PopUps::ShowGenericError(XQ::VoidCallback onSubmit) {
    return ShowSingleBttnPopup(XQ::Translation::GetFixed("error-title"), XQ::Translation::GetFixed("error-msg"),
                               std::move(onSubmit), "OK", false);
}

bool PopUps::ShowGenericError(int errorCode, XQ::VoidCallback onSubmit) {
    return ShowGenericError(std::to_string(errorCode), std::move(onSubmit));
}

bool PopUps::ShowGenericError(const std::string& errorCode, XQ::VoidCallback onSubmit) {
    // The message goes to the single-line field, which shows text as given, so
    // ErrorMessageWithCode has to shape it beforehand.
    return ShowSingleBttnPopup(XQ::Translation::GetFixed("error-title"), ErrorMessageWithCode(errorCode),
                               std::move(onSubmit), "OK", false);
}
