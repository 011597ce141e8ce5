#pragma once
// The first scene's screen. It prepares what every later scene relies on (the screen never
// dims, the black cover lifts, the back key does nothing here, the stored sound levels reach
// the mixer) and leads to the main menu: 4 s after it starts when a language was chosen
// before, else as soon as the player picks Arabic or English.
#include <memory>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "game/Game-Files/Scripts/Ads/BannerViewControllerCustom.h"

class SplashScreen : public engine::Component {
    ENGINE_COMPONENT(SplashScreen)
public:
    static constexpr const char* kLanguageSelectedKey = "lls";
    static constexpr float kHoldSeconds = 4.0f;

    engine::Ref<engine::GameObject> LanguageSelection;
    engine::Ref<engine::Button> ArabicBttn;
    engine::Ref<engine::Button> EnglishBttn;
    std::shared_ptr<engine::AudioMixer> MainAudioMixer;
    engine::Ref<BannerViewControllerCustom> LanguageSelectionBanner;
    ENGINE_FIELDS(LanguageSelection, ArabicBttn, EnglishBttn, MainAudioMixer, LanguageSelectionBanner)

    // Whether the player has chosen a language once ("lls" holds 1).
    static bool LanguageSelected();
    static void set_LanguageSelected(bool selected);

    // Loads the main menu, without an interstitial.
    void LoadNextScene();

    void Start() override;
    void OnDestroy() override;

private:
    engine::Coroutine Run();
    void Choose(int language);
    bool chosen_ = false;
};
