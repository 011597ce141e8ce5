#pragma once
// The player's name on the settings screen: an input field, an optional save button with a
// confirmation popup (without it the name saves itself 10 s after the last edit), and a label
// that shows the stored name elsewhere on the screen. Spaces become "_"; names are masked by
// the profanity filter; a name of two characters or fewer is never saved.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/Common/DataTypes/VessaEvent.h"
#include "game/Common/Util/Localization/LocalizedString.h"

class UserNameSettingsController : public engine::Component {
    ENGINE_COMPONENT(UserNameSettingsController)
public:
    static constexpr float kAutoSaveDelay = 10.0f;
    static constexpr int kMinNameCharacters = 3;

    engine::Ref<engine::InputField> UsernameInput;
    engine::Ref<engine::Button> SaveBttn;           // optional
    engine::Ref<engine::Text> OuterUserNameTxt;     // optional
    XQ::VessaVoidCallback OnChange;                 // the name changed
    ENGINE_FIELDS(UsernameInput, SaveBttn, OuterUserNameTxt, OnChange)

    static XQ::LocalizedString ConfirmTitle();
    static XQ::LocalizedString ConfirmMessage();

    bool autoSave() const { return autoSave_; }

    void Awake() override;

private:
    void LookUpSignInName();
    void ShowStoredName();
    void OnTextChanged(const std::string& text);
    void OnSavePressed();
    void OnRenameConfirmed();
    engine::Coroutine DelayedSave(float delay);

    bool autoSave_ = false;
};
