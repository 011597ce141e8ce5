/*
 * Checks that game settings live in PlayerPrefs as one JSON record and sound levels as one decibel
 * value per key. The game record is loaded by the first getter, and a missing or unreadable one is
 * replaced by defaults that are written back. Sound levels are linear for callers, are converted
 * on the way in and out, and reach the mixer once Initialize has been given one. Both classes keep
 * static state, so the tests clear it to act out a restart.
 */
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "Common2Test.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "game/Common/PlayerSettings/GameSettings.h"
#include "game/Common/PlayerSettings/SoundSettings.h"

using namespace XQ::Common::Settings;

class PlayerSettingsTest : public Common2Test {
protected:
    // Builds a Master group with four children and one parameter per group. Each parameter has the
    // same name as its group, and SoundSettings uses these names both for the mixer and as
    // PlayerPrefs keys.
    static std::shared_ptr<engine::AudioMixer> MakeMixer() {
        std::vector<engine::AudioMixer::GroupSpec> groups{{"Master", "", 0}};
        std::vector<engine::AudioMixer::ParameterSpec> params;
        for (const char* k : {"Music", "Radio", "SFX", "Voice"}) {
            groups.push_back({k, "Master", 0});
        }
        for (const char* k : {"Master", "Music", "Radio", "SFX", "Voice"}) params.push_back({k, k});
        return engine::AudioMixer::Create("TestMixer", groups, params);
    }
    static float Param(const engine::AudioMixer& m, const char* name) {
        // Far from the levels used here, so a failed read cannot pass for a real one.
        float v = 999;
        EXPECT_TRUE(m.GetFloat(name, v));
        return v;
    }
};

TEST_F(PlayerSettingsTest, FirstStartWritesTheDefaults) {
    // Has to come before the first getter, because that call writes the record.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("Game-Settings"));
    EXPECT_EQ(GameSettings::SpeedUnit(), SpeedUnits::KMH);
    // Compared as exact text, which pins the field names, their order and the form "1.0".
    EXPECT_EQ(
        engine::PlayerPrefs::GetString("Game-Settings"),
        R"({"GraphicsQuality":0,"SpeedUnit":0,"GyroSensitivity":1.0,"CarInput":0,"TransmissionType":0})");
    EXPECT_TRUE(GameSettings::IsInitialized());
}

TEST_F(PlayerSettingsTest, StoredAtOnceAndReadBackAfterARestart) {
    auto file =
        std::filesystem::temp_directory_path() / ("settings-test-" + std::to_string(::getpid()) + ".sqlite");
    // A file left by an earlier run with the same process id would bring in old settings.
    std::filesystem::remove(file);
    ASSERT_TRUE(engine::PlayerPrefs::Open(file.string()));
    GameSettings::set_SpeedUnit(SpeedUnits::MPH);
    GameSettings::set_CarInput(CarInputType::Gyro);
    GameSettings::set_CarTransmission(CarTransmissionType::Manual);
    GameSettings::set_GraphicsQuality(GraphicsQualitySettings::Low);
    {
        engine::LogCapture quiet;  // no mixer yet: stored, and one error
        SoundSettings::set_SFXVolume(0.5f);
    }
    // A restart: storage closed and opened again, nothing kept in memory.
    engine::PlayerPrefs::Close();
    // Without this the getters could answer from memory and the file would go untested.
    engine::PlayerLoop::ResetAll();
    ASSERT_TRUE(engine::PlayerPrefs::Open(file.string()));
    // Asked before any getter, since the first one loads the record.
    EXPECT_FALSE(GameSettings::IsInitialized());
    EXPECT_EQ(GameSettings::SpeedUnit(), SpeedUnits::MPH);
    EXPECT_EQ(GameSettings::CarInput(), CarInputType::Gyro);
    EXPECT_EQ(GameSettings::CarTransmission(), CarTransmissionType::Manual);
    EXPECT_EQ(GameSettings::GraphicsQuality(), GraphicsQualitySettings::Low);
    // The level went to decibels and back, so it is compared with a small tolerance.
    EXPECT_NEAR(SoundSettings::SFXVolume(), 0.5f, 1e-5f);
    // The storage is closed before its file is removed, then an in-memory one is opened so that
    // PlayerPrefs is left usable.
    engine::PlayerPrefs::Close();
    std::filesystem::remove(file);
    engine::PlayerPrefs::OpenInMemory();
}

TEST_F(PlayerSettingsTest, GyroRepairAndUnreadableRecords) {
    // A sensitivity of 0 counts as unset and becomes 1.0. The repair is written back, while the
    // stored speed unit is kept.
    engine::PlayerPrefs::SetString("Game-Settings", R"({"SpeedUnit":1})");  // gyro missing: reads 0
    EXPECT_EQ(GameSettings::SpeedUnit(), SpeedUnits::MPH);
    EXPECT_FLOAT_EQ(GameSettings::GyroSensitivity(), 1.0f);
    EXPECT_NE(engine::PlayerPrefs::GetString("Game-Settings").find(R"("GyroSensitivity":1.0)"),
              std::string::npos);

    // Drops the settings held in memory, so the next getter reads the new text.
    GameSettings::ResetForTesting();
    engine::PlayerPrefs::SetString("Game-Settings", "{not json");
    engine::LogCapture log;
    EXPECT_EQ(GameSettings::CarInput(), CarInputType::Buttons);
    EXPECT_EQ(log.CountContaining("the defaults are used"), 1);
    GameSettings::ResetForTesting();  // the defaults were written back: read cleanly next time
    EXPECT_EQ(GameSettings::CarInput(), CarInputType::Buttons);
    // The same capture is still counting, so a total of 1 means the second load logged nothing.
    EXPECT_EQ(log.CountContaining("the defaults are used"), 1);
}

TEST_F(PlayerSettingsTest, VolumesInDecibels) {
    auto mixer = MakeMixer();
    ASSERT_TRUE(mixer);
    // No keys: every volume is 1.0 and the mixer gets 0 dB.
    for (float v : {SoundSettings::MasterVolume(), SoundSettings::MusicVolume(), SoundSettings::RadioVolume(),
                    SoundSettings::SFXVolume(), SoundSettings::VoiceVolume()})
        EXPECT_FLOAT_EQ(v, 1.0f);
    // Moved away from 0 dB on purpose, so that the 0 below can only come from Initialize.
    mixer->SetFloat("Voice", -20);
    SoundSettings::Initialize(mixer);
    EXPECT_FLOAT_EQ(Param(*mixer, "Voice"), 0.0f);

    // Zero has no logarithm, so it is stored as the floor of -80 dB. Read back, that is
    // 10^(-80/20) = 0.0001, not 0.
    SoundSettings::set_MusicVolume(0);
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("Music"), -80.0f);
    EXPECT_FLOAT_EQ(Param(*mixer, "Music"), -80.0f);
    EXPECT_NEAR(SoundSettings::MusicVolume(), 0.0001f, 1e-7f);
    SoundSettings::set_SFXVolume(0.5f);
    // 20 * log10(0.5) is about -6.0206.
    EXPECT_NEAR(engine::PlayerPrefs::GetFloat("SFX"), -6.0206f, 1e-3f);
    EXPECT_NEAR(SoundSettings::SFXVolume(), 0.5f, 1e-5f);
    SoundSettings::set_RadioVolume(-3.0f);  // not a level: the floor, never NaN
    EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("Radio"), -80.0f);
    // The formula alone would give 20 * -9 = -180 dB, which is raised to the floor.
    EXPECT_FLOAT_EQ(SoundSettings::LinearToDecibel(1e-9f), -80.0f);
}

TEST_F(PlayerSettingsTest, WithoutAMixerLevelsAreStoredAndLogged) {
    engine::LogCapture log;
    SoundSettings::Initialize(nullptr);
    EXPECT_EQ(log.CountContaining("SoundSettings: Main AudioMixer can not be null."), 1);
    // The level is stored even though the error is logged, so the getter below can already read
    // it.
    SoundSettings::set_MasterVolume(0.25f);
    EXPECT_EQ(log.CountContaining("SoundSettings was not initialized !!"), 1);
    EXPECT_NEAR(SoundSettings::MasterVolume(), 0.25f, 1e-5f);
    // Handing the mixer over later applies what was stored.
    auto mixer = MakeMixer();
    SoundSettings::Initialize(mixer);
    // The stored level, about -12.04 dB, reaches the mixer without another call to the setter.
    EXPECT_NEAR(Param(*mixer, "Master"), 20 * std::log10(0.25f), 1e-3f);
}
