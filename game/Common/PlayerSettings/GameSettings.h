#pragma once
// The settings record in local storage. Loaded (or created with the defaults) on first use;
// every change is written at once, there is no save step. Main thread only.
//
//   if (GameSettings::CarInput() == CarInputType::Gyro) ...
//   GameSettings::set_SpeedUnit(SpeedUnits::MPH);        // stored now
#include "game/Common/PlayerSettings/GameSettingsData.h"

namespace XQ::Common::Settings {

class GameSettings {
public:
    static constexpr const char* kKey = "Game-Settings";

    // Loads or creates the record; nothing once initialised. Every property calls it.
    static void Init();
    static bool IsInitialized();

    static SpeedUnits SpeedUnit();
    static void set_SpeedUnit(SpeedUnits value);
    static CarInputType CarInput();
    static void set_CarInput(CarInputType value);
    static CarTransmissionType CarTransmission();
    static void set_CarTransmission(CarTransmissionType value);
    static GraphicsQualitySettings GraphicsQuality();
    static void set_GraphicsQuality(GraphicsQualitySettings value);
    // A stored value of 0 or less is repaired to 1.0 (and saved) when read.
    static float GyroSensitivity();
    static void set_GyroSensitivity(float value);

    // Forgets the record in memory, as a restart does (storage keeps it). Also run by the
    // engine reset.
    static void ResetForTesting();

private:
    static void Save();
};

}  // namespace XQ::Common::Settings
