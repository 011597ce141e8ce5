/*
 * Keeps one settings record in memory and mirrors it to local storage as a single JSON text.
 * Getters and setters go through Init first, which loads the record once; setters then change one
 * field and write the whole record back. The record lives in a function-local static, so it is
 * ready whichever caller comes first, and the engine reset empties it so that the next access
 * loads from storage again.
 */
#include "game/Common/PlayerSettings/GameSettings.h"

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"

namespace XQ::Common::Settings {

namespace {
struct Store {
    GameSettingsData settings;
    bool initialized = false;
};
// The first access also registers the reset hook. The flag keeps that to one registration, as the
// hook itself comes back through here.
Store& S() {
    static Store s;
    static bool resetAdded = false;
    if (!resetAdded) {
        resetAdded = true;
        engine::PlayerLoop::AddResetHook([] { GameSettings::ResetForTesting(); });
    }
    return s;
}
}  // namespace

void GameSettings::Init() {
    Store& s = S();
    if (s.initialized) return;
    if (!engine::PlayerPrefs::HasKey(kKey)) {
        s.settings = GameSettingsData{};
        s.initialized = true;
        Save();
        return;
    }
    // Keys missing from the stored text read as 0 (a stored gyro of 0 is repaired on read).
    GameSettingsData zero{GraphicsQualitySettings::Mid, SpeedUnits::KMH, 0.0f, CarInputType::Buttons,
                          CarTransmissionType::Automatic};
    std::string text = engine::PlayerPrefs::GetString(kKey);
    // Parsed into a local record, so a text that fails halfway leaves no mixed values in the
    // store.
    if (engine::ParseJson(text, zero, kKey)) {
        s.settings = zero;
        s.initialized = true;
        return;
    }
    // Never written by the game itself; start over from the defaults rather than fail on
    // every read.
    engine::Log::Error("[GameSettings] stored settings could not be read; the defaults are used.");
    s.settings = GameSettingsData{};
    s.initialized = true;
    Save();
}

bool GameSettings::IsInitialized() {
    return S().initialized;
}

void GameSettings::Save() {
    engine::PlayerPrefs::SetString(kKey, engine::DumpJson(S().settings));
}

SpeedUnits GameSettings::SpeedUnit() {
    Init();
    return S().settings.SpeedUnit;
}
// Init has to come first here and in the other setters: Save writes all fields, so without a
// loaded record the player's other choices would be overwritten with defaults.
void GameSettings::set_SpeedUnit(SpeedUnits value) {
    Init();
    S().settings.SpeedUnit = value;
    Save();
}
CarInputType GameSettings::CarInput() {
    Init();
    return S().settings.CarInput;
}
void GameSettings::set_CarInput(CarInputType value) {
    Init();
    S().settings.CarInput = value;
    Save();
}
CarTransmissionType GameSettings::CarTransmission() {
    Init();
    return S().settings.TransmissionType;
}
void GameSettings::set_CarTransmission(CarTransmissionType value) {
    Init();
    S().settings.TransmissionType = value;
    Save();
}
GraphicsQualitySettings GameSettings::GraphicsQuality() {
    Init();
    return S().settings.GraphicsQuality;
}
void GameSettings::set_GraphicsQuality(GraphicsQualitySettings value) {
    Init();
    S().settings.GraphicsQuality = value;
    Save();
}
float GameSettings::GyroSensitivity() {
    Init();
    // Written as a negated comparison so that NaN is repaired as well as 0 and negative values.
    if (!(S().settings.GyroSensitivity > 0.0f)) {
        S().settings.GyroSensitivity = 1.0f;
        Save();
    }
    return S().settings.GyroSensitivity;
}
// Stores the value unchecked; 0 or less lasts only until the next read, which turns it into 1.0.
void GameSettings::set_GyroSensitivity(float value) {
    Init();
    S().settings.GyroSensitivity = value;
    Save();
}

void GameSettings::ResetForTesting() {
    Store& s = S();
    s.settings = GameSettingsData{};
    s.initialized = false;
}

}  // namespace XQ::Common::Settings
