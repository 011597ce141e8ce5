/*
 * Lets the player edit the stored player name, either saving by itself after a pause in typing or
 * through a save button and a confirmation. Awake first takes over a sign-in name if the player
 * has not saved one yet, then fills the label and the input field. Both ways of saving end in
 * DelayedSave, which checks the length, masks profanity and writes the player data. Listeners and
 * pop-up callbacks hold a Ref to the controller and do nothing once it is gone.
 */
#include "game/Common/PlayerSettings/UI/UserNameSettingsController.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/text/RtlText.h"
#include "engine/text/Utf8.h"
#include "game/Common/UI/PopUps.h"
#include "game/Common/Util/Localization/Translation.h"
#include "game/Common/Util/ProfanityFilter.h"
#include "game/Firebase/AnalyticsMan.h"
#include "game/Firebase/Authentication/FirebaseAuthClient.h"
#include "game/Game-Files/Scripts/DataManager.h"

namespace {
// Counts code points, not bytes: a three-letter Arabic name is 3 here but 6 bytes long.
int Characters(const std::string& text) {
    return static_cast<int>(engine::Utf8::Decode(text).size());
}
}  // namespace

XQ::LocalizedString UserNameSettingsController::ConfirmTitle() {
    return XQ::LocalizedString("تغيير اسم اللاعب؟", "Change Player Name?");
}

XQ::LocalizedString UserNameSettingsController::ConfirmMessage() {
    return XQ::LocalizedString("يمكنك تغيير اسم اللاعب الخاص بك  مجانا", "Your player name can be changed for free");
}

void UserNameSettingsController::Awake() {
    // Before the label and field are filled, so both show the name found. A saved name sets the
    // flag, and the account's name no longer replaces it.
    if (!DataManager::Data().InitialUserNameSet) LookUpSignInName();
    ShowStoredName();
    if (engine::InputField* input = UsernameInput.get()) {
        // Set before the listener is added, so filling the field does not count as typing and
        // starts no save.
        input->set_text(XQ::ProfanityFilter::ReplaceProfanity(DataManager::Data().UserName));
        input->onValidateInput = [](const std::string&, int, char32_t c) -> char32_t { return c == U' ' ? U'_' : c; };
        engine::Ref<UserNameSettingsController> self(this);
        input->onValueChanged.Add([self](const std::string& text) {
            if (self) self->OnTextChanged(text);
        });
    }
    // Without a save button there is nothing to press, so typing itself leads to the save.
    autoSave_ = !SaveBttn;
    if (engine::Button* save = SaveBttn.get()) {
        save->set_interactable(false);
        engine::Ref<UserNameSettingsController> self(this);
        save->onClick.Add([self] {
            if (self) self->OnSavePressed();
        });
    }
}

void UserNameSettingsController::LookUpSignInName() {
    try {
        auto* auth = XQ::Firebase::Authentication::FirebaseAuthClient::Instance();
        if (!auth) return;
        auto user = auth->CurrentUser();
        PlayerData& data = DataManager::Data();
        if (user && !user->isAnonymous() && !user->displayName.empty()) {
            // The account's name comes from outside: masked like every name the player types.
            data.UserName = XQ::ProfanityFilter::ReplaceProfanity(user->displayName);
        } else {
            std::string name;
            // Without a name from here either, the stored one stays as it was.
            if (auth->TryGetUserName(name)) data.UserName = name;
        }
        DataManager::SaveData();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("[UserNameSettingsController] : sign-in name look-up failed: ") + e.what());
    }
}

// Shapes a copy for display; the stored name keeps its plain form.
void UserNameSettingsController::ShowStoredName() {
    if (engine::Text* outer = OuterUserNameTxt.get())
        outer->text = engine::RtlText::FixArabic(DataManager::Data().UserName, false, engine::DigitForm::Latin);
}

void UserNameSettingsController::OnTextChanged(const std::string& text) {
    if (Characters(text) < kMinNameCharacters) {
        // Too short to be saved: the save button must not stay on from a longer text.
        if (engine::Button* save = SaveBttn.get()) save->set_interactable(false);
        return;
    }
    ShowStoredName();
    if (autoSave_) {
        // Each change restarts the wait, so only a pause of kAutoSaveDelay saves. This stops all
        // coroutines of the component, so one added for another purpose would be stopped by typing
        // too.
        StopAllCoroutines();
        StartCoroutine(DelayedSave(kAutoSaveDelay));
    } else if (engine::Button* save = SaveBttn.get()) {
        // Typing the stored name again switches the button back off, as there would be nothing to
        // save.
        save->set_interactable(text != DataManager::Data().UserName);
    }
}

void UserNameSettingsController::OnSavePressed() {
    engine::Ref<UserNameSettingsController> self(this);
    PopUps::ShowTwoBttnsPopup(ConfirmTitle().GetValueFixed(), ConfirmMessage().GetValue(),
                              [self] {
                                  if (self) self->OnRenameConfirmed();
                              },
                              nullptr, XQ::Translation::GetFixed("ok"), XQ::Translation::GetFixed("cancel"), false,
                              true);
}

void UserNameSettingsController::OnRenameConfirmed() {
    // Changed in memory only; it reaches storage with the SaveData call in DelayedSave.
    DataManager::Data().UserNameChangedAllowed -= 1;
    StartCoroutine(DelayedSave(0.0f));
    if (engine::Button* save = SaveBttn.get()) save->set_interactable(false);
    // Raised while the old name is still stored. DelayedSave raises it again once the new one is
    // in place.
    OnChange.Invoke();
    XQ::AnalyticsMan::LogEvent("username_changed_free");
}

// Waits at least one frame even with no delay, so the caller finishes before anything is stored.
engine::Coroutine UserNameSettingsController::DelayedSave(float delay) {
    if (delay > 0.0f)
        co_await engine::WaitForSeconds{delay};
    else
        co_await engine::NextFrame{};
    // Looked up after the wait, as the field may have been destroyed in the meantime.
    engine::InputField* input = UsernameInput.get();
    if (!input) co_return;
    // The text of this moment is saved; one cut down to two characters meanwhile is not.
    const std::string text = input->text();
    if (Characters(text) < kMinNameCharacters) {
        engine::Log::Info("[UserNameSettingsController] : name too short; not saved");
        co_return;
    }
    PlayerData& data = DataManager::Data();
    data.UserName = XQ::ProfanityFilter::ReplaceProfanity(text);
    // From now on Awake skips the sign-in look-up, so the player's own choice stands.
    data.InitialUserNameSet = true;
    DataManager::SaveData();
    XQ::AnalyticsMan::LogEvent("username_changed");
    // Last, so handlers find the new name already stored.
    OnChange.Invoke();
}
