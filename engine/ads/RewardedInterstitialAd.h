#pragma once
// A rewarded interstitial: like a rewarded advert, shown between screens; the reward
// handler runs once, only when it is watched to its end.
//
//   engine::ads::RewardedInterstitialAd::Load(unitId, {},
//   [](std::shared_ptr<engine::ads::RewardedInterstitialAd> ad,
//                                           std::optional<engine::ads::LoadAdError> error) { ... });
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/ads/FullScreenAd.h"

namespace engine::ads {

class RewardedInterstitialAd : public FullScreenAd {
public:
    using LoadCallback =
        std::function<void(std::shared_ptr<RewardedInterstitialAd>, std::optional<LoadAdError>)>;

    // Answers after the kind's load latency with an advert, or an error (or, when the settings
    // ask for it, with neither).
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded);

    // Shows the card; `onEarned` gets the reward when the countdown reaches its end.
    void Show(std::function<void(Reward)> onEarned);
    // The reward this advert grants.
    Reward rewardItem() const;

    // Made by Load.
    RewardedInterstitialAd(std::string adUnitId, ResponseInfo response);
};

}  // namespace engine::ads
