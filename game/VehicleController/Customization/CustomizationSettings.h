#pragma once
// The resource asset "Customization-Settings": the limits and catalogues every car shares.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "game/Common/Util/CachedAsset.h"

namespace XQ::CarCustomization {

class CustomizationSettings : public XQ::Common::SharedAsset<CustomizationSettings> {
public:
    static constexpr const char* kResourceName = "Customization-Settings";
    static constexpr const char* kMissingError = "[XQ] FETAL: CustomizationSettings NOT Found !!!";

    int MaxAllowedDecals = 20;
    int BrakeTexturesCount = 16;  // cells in use of the 4 x 4 brake disc atlas
    int TireTexturesCount = 4;    // cells in use of the 5 x 5 tyre atlas
    std::vector<std::string> RimPaths;
    ENGINE_FIELDS(MaxAllowedDecals, BrakeTexturesCount, TireTexturesCount, RimPaths)
};

}  // namespace XQ::CarCustomization
