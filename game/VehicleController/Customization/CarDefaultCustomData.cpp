/*
 * Scans the default entries in order and hands back a fresh record in each case, so the caller
 * never holds the asset's own one.
 */
#include "game/VehicleController/Customization/CarDefaultCustomData.h"

namespace XQ::CarCustomization {

std::shared_ptr<CarCustomData> CarDefaultCustomData::GetCustomData(std::string_view carUnifiedId) {
    if (CarDefaultCustomData* asset = Instance()) {
        for (const auto& entry : asset->DefaultData)
            if (entry.CarUnifiedId == carUnifiedId) return CarCustomData::Copy(entry.Data);
    }
    return std::make_shared<CarCustomData>();
}

}  // namespace XQ::CarCustomization
