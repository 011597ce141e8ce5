/*
 * Binds the shared full-screen advert to the interstitial format, which grants no reward.
 */
#include "engine/ads/InterstitialAd.h"

namespace engine::ads {

InterstitialAd::InterstitialAd(std::string adUnitId, ResponseInfo response)
    : FullScreenAd(AdFormat::Interstitial, std::move(adUnitId), std::move(response)) {}

void InterstitialAd::Load(const std::string& adUnitId, const AdRequest& /*request*/, LoadCallback onLoaded) {
    detail::LoadFullScreen(
        AdFormat::Interstitial, adUnitId,
        [adUnitId](const ResponseInfo& r) { return std::make_shared<InterstitialAd>(adUnitId, r); },
        [onLoaded](std::shared_ptr<FullScreenAd> ad, std::optional<LoadAdError> error) {
            // The static cast holds because the factory above makes only InterstitialAd objects; a
            // null advert stays null.
            if (onLoaded) onLoaded(std::static_pointer_cast<InterstitialAd>(ad), std::move(error));
        });
}

void InterstitialAd::Show() {
    ShowWith(nullptr);
}

}  // namespace engine::ads
