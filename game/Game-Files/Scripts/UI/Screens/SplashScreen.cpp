/*
 * Runs the first screen as a coroutine that ends in LoadNextScene by one of two paths. With a
 * stored language it shows the loading screen, holds and loads; otherwise it connects the two
 * language buttons and ends, and Choose carries on from the tap. The choice is kept in the player
 * preferences, so the next start takes the first path.
 */
#include "game/Game-Files/Scripts/UI/Screens/SplashScreen.h"

#include "engine/core/PlayerPrefs.h"
#include "engine/render/Screen.h"
#include "game/Common/PlayerSettings/SoundSettings.h"
#include "game/Common/UI/BlackFade.h"
#include "game/Common/UI/LoadingScreen.h"
#include "game/Common/UI/SplashVideoPlayer.h"
#include "game/Common/Util/BackManager/BackManager.h"
#include "game/Common/Util/Localization/LanguageSelector.h"
#include "game/Game-Files/Scripts/GameManager.h"
#include "game/Game-Files/Scripts/GameUtil.h"

bool SplashScreen::LanguageSelected() {
    // A missing key reads as 0, so a first start counts as not chosen.
    return engine::PlayerPrefs::GetInt(kLanguageSelectedKey, 0) == 1;
}
void SplashScreen::set_LanguageSelected(bool selected) {
    engine::PlayerPrefs::SetInt(kLanguageSelectedKey, selected ? 1 : 0);
}

void SplashScreen::LoadNextScene() {
    // The last argument leaves the app-open advert allowed, while the interstitial is off.
    StartCoroutine(GameUtil::LoadScene(GameManager::kMainMenuScene, engine::LoadSceneMode::Single, false,
                                       false, "load_scene", true));
}

void SplashScreen::Start() {
    StartCoroutine(Run());
}

engine::Coroutine SplashScreen::Run() {
    engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
    XQ::Common::BlackFade::ShowImmediate();
    // The back gate stays closed past this scene; MainMenuController opens it again.
    XQ::BackManager::SetCanBack(false, nullptr);
    XQ::BackManager::LastBackCallEnabled = false;
    XQ::Common::BlackFade::FadeOut(nullptr, 0.5f, engine::Ease::InOutSine);
    const bool selected = LanguageSelected();
    if (engine::GameObject* panel = LanguageSelection.get()) panel->SetActive(!selected);
    XQ::Common::Settings::SoundSettings::Initialize(MainAudioMixer);
    if (selected) {
        LoadingScreen::ShowLoading(false);
        co_await engine::WaitForSeconds{kHoldSeconds};
        LoadNextScene();
        co_return;
    }
    // Connected only on this path, so a tap cannot start a load beside the timed one. Arabic is
    // language 0 and English 1.
    if (engine::Button* b = ArabicBttn.get()) b->onClick.Add([this] { Choose(0); });
    if (engine::Button* b = EnglishBttn.get()) b->onClick.Add([this] { Choose(1); });
}

void SplashScreen::Choose(int language) {
    // One choice only: a second tap would start a second load (and could store the other
    // language while the first one loads).
    if (chosen_) return;
    // Set before anything else, so a further call returns at the test above even if the buttons
    // are missing or still deliver a tap.
    chosen_ = true;
    for (engine::Button* b : {ArabicBttn.get(), EnglishBttn.get()})
        if (b) b->set_interactable(false);
    XQ::LanguageSelector::set_SelectedLanguage(language);
    // Stored before the load starts, so the choice is already recorded if that load fails.
    set_LanguageSelected(true);
    LoadNextScene();
}

void SplashScreen::OnDestroy() {
    // Drops every listener of this shared event, not just those added by one object.
    XQ::SplashVideoPlayer::FinishedPlaying.Clear();
}
