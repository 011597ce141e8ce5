/*
 * Binds the shared full-screen advert to the rewarded interstitial format, one of the two for
 * which grantsReward() is true.
 */
#include "engine/ads/RewardedInterstitialAd.h"

#include "engine/ads/AdsSettings.h"

namespace engine::ads {

RewardedInterstitialAd::RewardedInterstitialAd(std::string adUnitId, ResponseInfo response)
    : FullScreenAd(AdFormat::RewardedInterstitial, std::move(adUnitId), std::move(response)) {}

void RewardedInterstitialAd::Load(const std::string& adUnitId, const AdRequest& /*request*/,
                                  LoadCallback onLoaded) {
    detail::LoadFullScreen(
        AdFormat::RewardedInterstitial, adUnitId,
        [adUnitId](const ResponseInfo& r) { return std::make_shared<RewardedInterstitialAd>(adUnitId, r); },
        [onLoaded](std::shared_ptr<FullScreenAd> ad, std::optional<LoadAdError> error) {
            // The factory above makes only this type, so the static cast holds; a null advert
            // passes through as null.
            if (onLoaded) onLoaded(std::static_pointer_cast<RewardedInterstitialAd>(ad), std::move(error));
        });
}

void RewardedInterstitialAd::Show(std::function<void(Reward)> onEarned) {
    ShowWith(std::move(onEarned));
}

// Looks up the settings of this format at each call, not at load time, so it can change during the
// advert's life.
Reward RewardedInterstitialAd::rewardItem() const {
    const AdKindSettings& k = AdsSettings::Current().kind(format());
    return Reward{k.rewardAmount, k.rewardType};
}

}  // namespace engine::ads
