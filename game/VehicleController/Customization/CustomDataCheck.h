#pragma once
// The one checked reading step for a customization record. A record is outside input: it
// arrives in other players' creation data and in bot files, so before a car wears it every
// index, size, text and count is brought inside its limits here. A bad entry takes its
// default and the rest of the look stays as sent.
#include <string>
#include <vector>

#include "game/VehicleController/Customization/CarCustomData.h"

namespace XQ::CarCustomization {

class CustomizationSettings;

// Longest glass writing kept, in characters (code points).
inline constexpr size_t kMaxGlassTextChars = 48;
// Most paint entries a record may carry (a car never has more paint materials).
inline constexpr size_t kMaxPaintEntries = 16;
// Cells of the decal atlas; a decal index outside them takes cell 0.
inline constexpr int kDecalAtlasCells = 64;
// Skin textures a car may offer.
inline constexpr int kMaxSkinTextures = 64;
// Longest position or scale component of a decal projector, in metres under the decal root.
inline constexpr float kMaxDecalExtent = 10.0f;

struct CustomDataLimits {
    int RimCount = 0;  // entries of the rim catalogue; 0: only index 0 is kept
    int BrakeTexturesCount = 16;
    int TireTexturesCount = 4;
    int MaxAllowedDecals = 20;
    int DecalCells = kDecalAtlasCells;
    // The car's default front wheel and pairs: the customization panel's ranges are taken from
    // them (width 0.6 to 1.4 times, profile 0.8 to 1.4, rim 0.8 to 1.4, suspension 0.7 to 1.65,
    // track width within the default's own size, camber 0 to 12 degrees).
    WheelCustomData DefaultWheel;
    float DefaultSuspension = 0.1f;
    float DefaultAxleWidth = 0.0f;

    // The limits of the shared settings (when loaded) and the car's default look (when given).
    static CustomDataLimits From(const CustomizationSettings* settings, const CarCustomData* carDefault);
};

// What the check changed, one line per fix, for the log.
struct CustomDataCheckReport {
    std::vector<std::string> Fixes;
    bool Clean() const { return Fixes.empty(); }
};

// Brings `data` inside `limits` in place.
CustomDataCheckReport CheckCustomData(CarCustomData& data, const CustomDataLimits& limits);

}  // namespace XQ::CarCustomization
