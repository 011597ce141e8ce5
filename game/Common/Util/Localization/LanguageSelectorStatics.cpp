// The stored language, apart from the component (which needs the UI toolkit).
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "game/Common/Util/Localization/LanguageSelector.h"

namespace XQ {

namespace {
constexpr const char* kLanguageKey = "Language";
// Every entry point that touches the statics calls this, so the hook is in place before anything
// needs resetting; the flag keeps it from being added twice.
void AddReset() {
    static bool added = false;
    if (added) return;
    added = true;
    engine::PlayerLoop::AddResetHook([] { LanguageSelector::ResetStatics(); });
}
}  // namespace

int LanguageSelector::SelectedLanguageValue() {
    AddReset();
    return engine::PlayerPrefs::GetInt(kLanguageKey, 0);
}

// An unset preference reads 0 and so means Arabic; every other value, 1 or 7 alike, means English.
LanguageSelector::Languages LanguageSelector::SelectedLanguage() {
    return SelectedLanguageValue() == 0 ? Languages::Arabic : Languages::English;
}

void LanguageSelector::set_SelectedLanguage(Languages language) {
    set_SelectedLanguage(static_cast<int>(language));
}

void LanguageSelector::set_SelectedLanguage(int value) {
    AddReset();
    engine::PlayerPrefs::SetInt(kLanguageKey, value);
    // Raised after the store, so a listener that reads the language back gets the new value.
    // Storing the same value again raises it too.
    OnLanguageChange.Invoke();
}

void LanguageSelector::ResetStatics() {
    OnLanguageChange.Clear();
}

}  // namespace XQ
