/*
 * Sets the stored language from a pair of buttons, a pair of toggles or both; a pair with one half
 * missing is ignored. The toggles show the current language before the listener is added, so
 * opening the panel changes nothing.
 */
#include "game/Common/PlayerSettings/UI/LanguageSettingsController.h"

#include "game/Common/Util/Localization/LanguageSelector.h"
#include "game/Firebase/AnalyticsMan.h"

using XQ::LanguageSelector;
using Languages = XQ::LanguageSelector::Languages;

void LanguageSettingsController::Awake() {
    if (ArabicBttn && EnglishBttn) {
        ArabicBttn->onClick.Add([] {
            LanguageSelector::set_SelectedLanguage(Languages::Arabic);
            XQ::AnalyticsMan::LogEvent("settings_arabic_bttn");
        });
        EnglishBttn->onClick.Add([] {
            LanguageSelector::set_SelectedLanguage(Languages::English);
            XQ::AnalyticsMan::LogEvent("settings_english_bttn");
        });
    }
    if (ArabicToggle && EnglishToggle) {
        const bool arabic = LanguageSelector::SelectedLanguage() == Languages::Arabic;
        // The one to be on first, so an exclusive group lets the other go off.
        engine::Toggle* on = arabic ? ArabicToggle.get() : EnglishToggle.get();
        engine::Toggle* off = arabic ? EnglishToggle.get() : ArabicToggle.get();
        on->set_isOn(true);
        off->set_isOn(false);
        // One listener serves the pair, as Arabic going off means English was picked. Comparing
        // with the current language avoids setting it again when the toggle merely catches up with
        // it.
        ArabicToggle->onValueChanged.Add([](bool isOn) {
            const Languages now = LanguageSelector::SelectedLanguage();
            if (isOn && now != Languages::Arabic)
                LanguageSelector::set_SelectedLanguage(Languages::Arabic);
            else if (!isOn && now != Languages::English)
                LanguageSelector::set_SelectedLanguage(Languages::English);
        });
    }
}
