#include "game/VehicleController/Customization/CarDefaultCustomData.h"

#include "engine/core/Log.h"
#include "game/Common/Util/CachedAsset.h"

namespace XQ::CarCustomization {

namespace {
XQ::Common::CachedAsset<CarDefaultCustomData>& Cache() {
    static XQ::Common::CachedAsset<CarDefaultCustomData> cache(
        CarDefaultCustomData::kResourceName, "[XQ] FETAL ERROR: CarDefaultCustomData NOT Found !!!");
    return cache;
}
}  // namespace

CarDefaultCustomData* CarDefaultCustomData::Instance() {
    return Cache().Get();
}
void CarDefaultCustomData::SetInstance(std::shared_ptr<CarDefaultCustomData> asset) {
    Cache().Set(std::move(asset));
}
void CarDefaultCustomData::ResetStatics() {
    Cache().Reset();
}

std::shared_ptr<CarCustomData> CarDefaultCustomData::GetCustomData(std::string_view carUnifiedId) {
    if (CarDefaultCustomData* asset = Instance()) {
        for (const auto& entry : asset->DefaultData)
            if (entry.CarUnifiedId == carUnifiedId) return CarCustomData::Copy(entry.Data);
    }
    return std::make_shared<CarCustomData>();
}

}  // namespace XQ::CarCustomization
