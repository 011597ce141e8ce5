#pragma once
// The wheels of one axle.
#include <string>

#include "engine/core/Reflection.h"

namespace XQ::CarCustomization {

struct WheelCustomData {
    int SelectedRim = 0;  // index into CustomizationSettings::RimPaths
    std::string RimColor = "8D8D8DFF";
    int RimSize = 18;             // inches
    int SelectedBrakeDisk = 0;    // cell of the brake texture atlas
    int SelectedTireTexture = 0;  // cell of the tyre texture atlas
    int TireWidth = 200;          // millimetres
    int TireProfile = 40;         // percent
    ENGINE_FIELDS(SelectedRim, RimColor, RimSize, SelectedBrakeDisk, SelectedTireTexture, TireWidth,
                  TireProfile)
};

}  // namespace XQ::CarCustomization
