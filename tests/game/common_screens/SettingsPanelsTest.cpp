// The settings screen's panels (from its prefab): each change is stored at once.
#include "ScreensTest.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/Common/PlayerSettings/GameSettings.h"
#include "game/Common/PlayerSettings/SoundSettings.h"
#include "game/Common/PlayerSettings/UI/ControlsSettingsController.h"
#include "game/Common/PlayerSettings/UI/LanguageSettingsController.h"
#include "game/Common/PlayerSettings/UI/SoundSettingsController.h"
#include "game/Common/PlayerSettings/UI/UserNameSettingsController.h"
#include "game/Common/UI/PopUps.h"
#include "game/Common/Util/Localization/LanguageSelector.h"
#include "game/Game-Files/Scripts/DataManager.h"

using namespace XQ::Common::Settings;
using XQ::LanguageSelector;

namespace {

class SettingsPanelsTest : public ScreensTest {
protected:
    engine::GameObject* OpenScreen() {
        engine::GameObject* s = Spawn("UI/SettingsScreen");
        controlsChanged = 0;
        // The count starts after Spawn but before the first frame, so anything the panels raise
        // during that frame is included.
        ControlsSettingsController::OnControlsChange.Add([this] { ++controlsChanged; });
        Frames(1);
        return s;
    }
    // What a restart would read back from storage.
    static void ForgetLoaded() { GameSettings::ResetForTesting(); }
    int controlsChanged = 0;
};

TEST_F(SettingsPanelsTest, ControlsShowTheStoredChoiceAndStoreEveryChangeAtOnce) {
    // The values are stored before the screen opens, because the panel sets its toggles from
    // storage when it starts.
    GameSettings::set_CarTransmission(CarTransmissionType::Manual);
    GameSettings::set_SpeedUnit(SpeedUnits::MPH);
    engine::GameObject* s = OpenScreen();
    auto* panel = s->GetComponent<ControlsSettingsController>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->ManualGear->isOn());
    EXPECT_FALSE(panel->AutomaticGear->isOn());
    EXPECT_TRUE(panel->MPHSpeedUnits->isOn());
    EXPECT_FALSE(panel->KMHSpeedUnits->isOn());
    EXPECT_TRUE(panel->Buttons->isOn());
    EXPECT_EQ(controlsChanged, 0) << "opening stores and raises nothing";
    EXPECT_TRUE(events.empty());

    panel->Gyro->set_isOn(true);  // a tap on tilt while buttons are on
    EXPECT_FALSE(panel->Buttons->isOn());
    // Turning tilt on turns buttons off, and both toggles report their change: two notifications
    // and two events, with the buttons' one first.
    EXPECT_EQ(controlsChanged, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"settings_buttons_bttn", "settings_gyro_bttn"}));
    panel->AutomaticGear->set_isOn(true);
    panel->KMHSpeedUnits->set_isOn(true);
    // Dropping the loaded settings forces the getters below to read storage, so they prove that
    // the changes were written and not just kept in memory.
    ForgetLoaded();
    EXPECT_EQ(GameSettings::CarInput(), CarInputType::Gyro);
    EXPECT_EQ(GameSettings::CarTransmission(), CarTransmissionType::Automatic);
    EXPECT_EQ(GameSettings::SpeedUnit(), SpeedUnits::KMH);
    // Two from the input pair, then one each for gear and speed unit.
    EXPECT_EQ(controlsChanged, 4);
}

TEST_F(SettingsPanelsTest, VolumeSlidersStoreDecibelsAndLeaveOtherListenersOnDestroy) {
    engine::GameObject* s = OpenScreen();
    auto* panel = s->GetComponent<SoundSettingsController>();
    ASSERT_TRUE(panel->MusicVolumeSlider);
    engine::Slider* music = panel->MusicVolumeSlider.get();
    music->set_value(0.0f);
    // The logarithm of 0 has no finite value, so silence is stored as the floor of -80 dB.
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("Music"), -80.0f);
    panel->SFXVolumeSlider->set_value(0.5f);
    // A linear volume v is stored as 20 * log10(v), and 20 * log10(0.5) is about -6.0206.
    EXPECT_NEAR(engine::PlayerPrefs::GetFloat("SFX"), -6.0206f, 1e-3f);
    int other = 0;
    music->onValueChanged.Add([&](float) { ++other; });
    // Only the panel component is destroyed. The slider lives on with the test's own listener,
    // which must not be removed along with the panel's.
    engine::Object::Destroy(panel);
    Frames(1);
    music->set_value(1.0f);
    EXPECT_EQ(other, 1);
    // Full volume would have been stored as 0 dB, so the old -80 shows that nothing was written.
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("Music"), -80.0f) << "the panel's own listener is gone";
}

TEST_F(SettingsPanelsTest, LanguageButtonsStoreTheLanguageAndAnnounceIt) {
    engine::GameObject* s = OpenScreen();
    auto* panel = s->GetComponent<LanguageSettingsController>();
    int announced = 0;
    LanguageSelector::OnLanguageChange.Add([&] { ++announced; });
    panel->EnglishBttn->Press();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Language"), 1);
    panel->ArabicBttn->Press();
    // The second press picks the language already in use. It is still announced and logged, which
    // gives three announcements for three presses.
    panel->ArabicBttn->Press();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Language"), 0);
    EXPECT_EQ(announced, 3) << "announced even when unchanged";
    EXPECT_EQ(events, (std::vector<std::string>{"settings_english_bttn", "settings_arabic_bttn", "settings_arabic_bttn"}));
}

TEST_F(SettingsPanelsTest, NameWithSaveButtonIsConfirmedAndStored) {
    // Saving with the button asks for confirmation through this popup, so it has to exist before
    // Save is pressed.
    Spawn("UI/PopUps");
    DataManager::Data().UserName = "Racer";
    engine::GameObject* s = OpenScreen();
    auto* panel = s->GetComponent<UserNameSettingsController>();
    engine::InputField* input = panel->UsernameInput.get();
    engine::Button* save = panel->SaveBttn.get();
    EXPECT_EQ(input->text(), "Racer");
    EXPECT_FALSE(panel->autoSave());
    EXPECT_FALSE(save->interactable());
    EXPECT_FALSE(DataManager::Data().InitialUserNameSet);

    // Position 5 is the end of "Racer", so the typed characters are appended and not inserted
    // earlier. ProcessText takes the path of typed input, where the space is replaced.
    input->set_caretPosition(5);
    input->ProcessText(" X");
    EXPECT_EQ(input->text(), "Racer_X") << "a typed space becomes _";
    EXPECT_TRUE(save->interactable());
    input->set_text("Racer");
    EXPECT_FALSE(save->interactable()) << "back to the stored name";
    // Save is enabled only for a name that differs from the stored one and is long enough. Two
    // characters are too few, while "Speedy" meets both conditions.
    input->set_text("Ra");
    EXPECT_FALSE(save->interactable());
    input->set_text("Speedy");
    ASSERT_TRUE(save->interactable());

    save->Press();
    PopUps* popup = PopUps::Instance();
    EXPECT_EQ(popup->MessageTxtMultiline->text(), UserNameSettingsController::ConfirmMessage().GetValue());
    // Save only opens the confirmation. Its buttons ignore presses until the show animation is
    // over.
    Seconds(0.6f);
    int changed = 0;
    panel->OnChange.AddListener([&] { ++changed; });
    popup->SubmitBttn.Bttn->Press();
    EXPECT_EQ(changed, 1);
    Frames(2);
    // OnChange is raised once inside the confirming press and once more within the next two
    // frames, so a listener must cope with being called twice for one rename.
    EXPECT_EQ(changed, 2);
    EXPECT_FALSE(save->interactable());
    DataManager::ResetStatics();  // read back from storage
    EXPECT_EQ(DataManager::Data().UserName, "Speedy");
    EXPECT_TRUE(DataManager::Data().InitialUserNameSet);
    EXPECT_EQ(DataManager::Data().UserNameChangedAllowed, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"username_changed_free", "username_changed"}));
}

TEST_F(SettingsPanelsTest, NameWithoutSaveButtonSavesTenSecondsAfterTheLastEdit) {
    DataManager::Data().UserName = "Racer";
    engine::GameObject* go = engine::GameObject::Create("Name");
    // The object is kept inactive while it is put together, so the panel first wakes with its
    // input field already assigned. SaveBttn stays unset, and that is what selects automatic
    // saving.
    go->SetActive(false);
    auto* input = go->AddComponent<engine::InputField>();
    auto* panel = go->AddComponent<UserNameSettingsController>();
    panel->UsernameInput = input;
    go->SetActive(true);
    ASSERT_TRUE(panel->autoSave());

    input->set_text("Abc1");
    Seconds(4.0f);
    input->set_text("Abc12");
    Seconds(4.0f);
    input->set_text("Abc123");
    // The edits fall at 0, 4 and 8 s, so this reaches 17.5 s. Without a restart on each edit, the
    // first wait would have ended at 10 s and saved. The last one is due at 18 s.
    Seconds(9.5f);
    EXPECT_EQ(DataManager::Data().UserName, "Racer");
    // Setting the text without notification does not restart the wait, so the save still comes at
    // 18 s.
    input->SetTextWithoutNotify("Abc1234");  // typed during the wait: read when the save runs
    Seconds(1.0f);
    EXPECT_EQ(DataManager::Data().UserName, "Abc1234");
    EXPECT_TRUE(DataManager::Data().InitialUserNameSet);
    EXPECT_EQ(events, (std::vector<std::string>{"username_changed"}));

    // Cut down to two characters before the save: nothing is saved.
    input->set_text("Zoomer");
    // The first edit starts a wait with a valid name, so the length has to be checked again when
    // the save runs and not only when the wait begins.
    input->set_text("Zo");
    Seconds(11.0f);
    EXPECT_EQ(DataManager::Data().UserName, "Abc1234");
}

TEST_F(SettingsPanelsTest, FirstOpeningTakesTheSignedInNameOnlyFromARealAccount) {
    auto signIn = [](const char* email, const char* name) {
        // The session is written to storage as JSON, and the backend is then reset so that it
        // loads it. The arguments are inserted without escaping, so they must not contain quotes.
        engine::PlayerPrefs::SetString(
            "backend.session", std::string("{\"uid\":\"u1\",\"refreshToken\":\"r\",\"email\":\"") + email +
                                   "\",\"displayName\":\"" + name + "\"}");
        engine::backend::Backend::ResetDefault();
    };
    DataManager::Data().UserName = "Player_30000";
    // The empty email is what marks the session as anonymous. Its display name "Anon" must be
    // ignored.
    signIn("", "Anon");  // anonymous
    engine::GameObject* a = OpenScreen();
    EXPECT_EQ(DataManager::Data().UserName, "Player_30000");
    EXPECT_FALSE(DataManager::Data().InitialUserNameSet);
    EXPECT_TRUE(engine::PlayerPrefs::HasKey(DataManager::kStorageKey)) << "saved in either case";
    // The first screen has to be gone before the second opens, since the name is taken during
    // opening.
    engine::Object::DestroyImmediate(a);

    signIn("driver@example.org", "Fast Driver");
    OpenScreen();
    EXPECT_EQ(DataManager::Data().UserName, "Fast Driver");
    // Taking the account's name does not count as the player's own choice, so the flag stays
    // false. The confirmed and the timed saves above do set it.
    EXPECT_FALSE(DataManager::Data().InitialUserNameSet);
}

}  // namespace
