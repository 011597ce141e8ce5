#pragma once
// A rewarded advert: the reward handler runs once, only when the advert is watched to its end.
//
//   engine::ads::RewardedAd::Load(unitId, {}, [](std::shared_ptr<engine::ads::RewardedAd> ad,
//                                           std::optional<engine::ads::LoadAdError> error) { ... });
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/ads/FullScreenAd.h"

namespace engine::ads {

class RewardedAd : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::optional<LoadAdError>)>;

    // Answers after the kind's load latency with an advert, or an error (or, when the settings
    // ask for it, with neither).
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded);

    // Shows the card; `onEarned` gets the reward when the countdown reaches its end.
    void Show(std::function<void(Reward)> onEarned);
    // The reward this advert grants.
    Reward rewardItem() const;

    // Made by Load.
    RewardedAd(std::string adUnitId, ResponseInfo response);
};

}  // namespace engine::ads
