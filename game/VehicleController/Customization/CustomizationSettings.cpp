/*
 * Routes fetching, replacing and resetting the settings through one cache object, so all three act
 * on the same state.
 */
#include "game/VehicleController/Customization/CustomizationSettings.h"

#include "game/Common/Util/CachedAsset.h"

namespace XQ::CarCustomization {

namespace {
// Built on the first call, whichever of the three makes it, with the resource name and the error
// text.
XQ::Common::CachedAsset<CustomizationSettings>& Cache() {
    static XQ::Common::CachedAsset<CustomizationSettings> cache(
        CustomizationSettings::kResourceName, "[XQ] FETAL: CustomizationSettings NOT Found !!!");
    return cache;
}
}  // namespace

CustomizationSettings* CustomizationSettings::Instance() {
    return Cache().Get();
}
void CustomizationSettings::SetInstance(std::shared_ptr<CustomizationSettings> asset) {
    Cache().Set(std::move(asset));
}
void CustomizationSettings::ResetStatics() {
    Cache().Reset();
}

}  // namespace XQ::CarCustomization
