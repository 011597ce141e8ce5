/*
 * Plain data whose member defaults make up the record of a first start.
 */
#pragma once
// The player's settings record, stored as JSON under "Game-Settings" (enumerations as their
// integer values).
#include <cstdint>

#include "engine/core/Reflection.h"

namespace XQ::Common::Settings {

enum class SpeedUnits : int32_t { KMH = 0, MPH = 1 };
enum class CarInputType : int32_t { Buttons = 0, Steering = 1, Gyro = 2 };
enum class CarTransmissionType : int32_t { Automatic = 0, Manual = 1 };
// The numbers are what is stored, so existing ones must keep their meaning. They are not a
// ranking: Low is 2, and Mid is 0 because a missing key reads as 0.
enum class GraphicsQualitySettings : int32_t { Mid = 0, High = 1, Low = 2 };

struct GameSettingsData {
    GraphicsQualitySettings GraphicsQuality = GraphicsQualitySettings::Mid;
    SpeedUnits SpeedUnit = SpeedUnits::KMH;
    float GyroSensitivity = 1.0f;
    CarInputType CarInput = CarInputType::Buttons;
    CarTransmissionType TransmissionType = CarTransmissionType::Automatic;
    ENGINE_FIELDS(GraphicsQuality, SpeedUnit, GyroSensitivity, CarInput, TransmissionType)
};

}  // namespace XQ::Common::Settings
