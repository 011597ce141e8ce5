/*
 * Loads and shows app-open adverts through the shared full-screen loader, adding only a factory
 * for the concrete type and a wrapper that hands the result back as that type.
 */
#include "engine/ads/AppOpenAd.h"

namespace engine::ads {

AppOpenAd::AppOpenAd(std::string adUnitId, ResponseInfo response)
    : FullScreenAd(AdFormat::AppOpen, std::move(adUnitId), std::move(response)) {}

void AppOpenAd::Load(const std::string& adUnitId, const AdRequest& /*request*/, LoadCallback onLoaded) {
    detail::LoadFullScreen(
        AdFormat::AppOpen, adUnitId,
        [adUnitId](const ResponseInfo& r) { return std::make_shared<AppOpenAd>(adUnitId, r); },
        [onLoaded](std::shared_ptr<FullScreenAd> ad, std::optional<LoadAdError> error) {
            // The static cast holds because the factory above makes nothing but AppOpenAd; a null
            // advert stays null.
            if (onLoaded) onLoaded(std::static_pointer_cast<AppOpenAd>(ad), std::move(error));
        });
}

void AppOpenAd::Show() {
    ShowWith(nullptr);
}

}  // namespace engine::ads
