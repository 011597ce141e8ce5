/*
 * Binds the shared full-screen advert to the rewarded format, passing the caller's reward handler
 * to ShowWith.
 */
#include "engine/ads/RewardedAd.h"

#include "engine/ads/AdsSettings.h"

namespace engine::ads {

RewardedAd::RewardedAd(std::string adUnitId, ResponseInfo response)
    : FullScreenAd(AdFormat::Rewarded, std::move(adUnitId), std::move(response)) {}

void RewardedAd::Load(const std::string& adUnitId, const AdRequest& /*request*/, LoadCallback onLoaded) {
    detail::LoadFullScreen(
        AdFormat::Rewarded, adUnitId,
        [adUnitId](const ResponseInfo& r) { return std::make_shared<RewardedAd>(adUnitId, r); },
        [onLoaded](std::shared_ptr<FullScreenAd> ad, std::optional<LoadAdError> error) {
            // Safe to cast statically, as the factory above makes only RewardedAd objects.
            if (onLoaded) onLoaded(std::static_pointer_cast<RewardedAd>(ad), std::move(error));
        });
}

void RewardedAd::Show(std::function<void(Reward)> onEarned) {
    ShowWith(std::move(onEarned));
}

// Read from the current settings at each call, as CountdownEnded does when granting, so the answer
// follows a settings change after loading.
Reward RewardedAd::rewardItem() const {
    const AdKindSettings& k = AdsSettings::Current().kind(format());
    return Reward{k.rewardAmount, k.rewardType};
}

}  // namespace engine::ads
