// The splash screen: the language choice on the first start, the hold on later starts, and the
// way on to the main menu.
#include "engine/audio/AudioMixer.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/render/Screen.h"
#include "game/Common/PlayerSettings/GameSettings.h"
#include "game/Common/Util/BackManager/BackManager.h"
#include "game/Common/Util/Localization/LanguageSelector.h"
#include "game/Game-Files/Scripts/UI/Screens/SplashScreen.h"
#include "tests/game/flow/GameFlowTest.h"

namespace {
SplashScreen* Splash() {
    engine::GameObject* go = engine::GameObject::Find("Splash-Screen");
    return go ? go->GetComponent<SplashScreen>() : nullptr;
}
}  // namespace

using SplashTest = GameFlowTest;

TEST_F(SplashTest, TheLanguagePanelShowsUntilALanguageWasChosen) {
    struct Case {
        int stored;  // -1: nothing stored
        bool panel;
    };
    for (const Case& c : {Case{-1, true}, Case{0, true}, Case{7, true}, Case{1, false}}) {
        SetUp();
        if (c.stored >= 0) engine::PlayerPrefs::SetInt("lls", c.stored);
        StartGame();
        engine::PlayerLoop::Step(1);
        ASSERT_NE(Splash(), nullptr);
        EXPECT_EQ(Splash()->LanguageSelection->activeSelf(), c.panel) << c.stored;
        EXPECT_EQ(LoadingShown(), !c.panel) << c.stored;  // a first start shows none of its own
        EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
        EXPECT_FALSE(XQ::BackManager::LastBackCallEnabled);
    }
}

TEST_F(SplashTest, ChoosingEnglishLeadsToTheMainMenu) {
    StartGame();
    engine::PlayerLoop::StepSeconds(0.6f);  // the black cover has lifted
    ASSERT_NE(Splash(), nullptr);
    Click(Splash()->EnglishBttn.get());
    // Both stored before the load starts.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Language", 0), 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("lls", 0), 1);
    EXPECT_TRUE(LoadingShown());
    // A second tap, on either button, changes nothing.
    Click(Splash()->ArabicBttn.get());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Language", 0), 1);
    engine::PlayerLoop::StepSeconds(1.9f);
    EXPECT_EQ(ActiveScene(), "Splash");
    EXPECT_FALSE(XQ::BackManager::PerformBack());  // the back key still does nothing here
    engine::PlayerLoop::StepSeconds(0.3f);
    EXPECT_EQ(ActiveScene(), "MainMenu");
    EXPECT_EQ(engine::SceneManager::sceneCount(), 1);
    EXPECT_EQ(XQ::LanguageSelector::SelectedLanguageValue(), 1);
    // The menu's game manager gives the back key its quit confirmation again.
    engine::PlayerLoop::Step(2);
    EXPECT_TRUE(XQ::BackManager::LastBackCallEnabled);
    // The menu lifts the loading screen and opens the back gate the splash closed.
    EXPECT_TRUE(LoadingShown());
    EXPECT_FALSE(XQ::BackManager::PerformBack());
    engine::PlayerLoop::StepSeconds(3.0f);
    EXPECT_FALSE(LoadingShown());
    EXPECT_FALSE(PopupShown());
    EXPECT_TRUE(XQ::BackManager::PerformBack());
    EXPECT_TRUE(PopupShown());  // the quit confirmation
}

TEST_F(SplashTest, ALaterStartHoldsFourSecondsThenLoadsTheMenu) {
    engine::PlayerPrefs::SetInt("lls", 1);
    StartGame();
    engine::PlayerLoop::StepSeconds(5.9f);
    EXPECT_EQ(ActiveScene(), "Splash");
    engine::PlayerLoop::StepSeconds(0.3f);  // 4 s of hold and the loading routine's 2 s
    EXPECT_EQ(ActiveScene(), "MainMenu");
}

TEST_F(SplashTest, TheStoredSettingsHoldFromTheFirstFrame) {
    engine::PlayerPrefs::SetFloat("Master", -20.0f);
    engine::PlayerPrefs::SetFloat("SFX", -6.0f);
    engine::PlayerPrefs::SetInt("Language", 1);
    engine::PlayerPrefs::SetString("Game-Settings", R"({"SpeedUnit":1,"CarInput":2,"TransmissionType":1})");
    StartGame("TestMap");  // also when the splash is skipped
    auto mixer = engine::Resources::Load<engine::AudioMixer>("audio/GameMixer");
    ASSERT_TRUE(mixer);
    float master = 0.0f, sfx = 0.0f;
    ASSERT_TRUE(mixer->GetFloat("Master", master));
    ASSERT_TRUE(mixer->GetFloat("SFX", sfx));
    EXPECT_FLOAT_EQ(master, -20.0f);
    EXPECT_FLOAT_EQ(sfx, -6.0f);
    using namespace XQ::Common::Settings;
    EXPECT_TRUE(GameSettings::IsInitialized());
    EXPECT_EQ(GameSettings::SpeedUnit(), SpeedUnits::MPH);
    EXPECT_EQ(GameSettings::CarInput(), CarInputType::Gyro);
    EXPECT_EQ(GameSettings::CarTransmission(), CarTransmissionType::Manual);
    EXPECT_EQ(XQ::LanguageSelector::SelectedLanguageValue(), 1);
}
