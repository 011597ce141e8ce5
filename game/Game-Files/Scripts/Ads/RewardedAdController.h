#pragma once
// Keeps one rewarded advert; its reward is granted once, when the SDK reports it earned.
#include "engine/ads/RewardedAd.h"
#include "game/Common/DataTypes/Callbacks.h"
#include "game/Game-Files/Scripts/Ads/FullScreenAdController.h"

class RewardedAdController : public FullScreenAdController<engine::ads::RewardedAd> {
    ENGINE_COMPONENT(RewardedAdController)
public:
    RewardedAdController();
    // Shows the held advert; onEarned runs once for this showing when the reward is earned.
    // With nothing showable: false, and a new load starts at once.
    bool ShowAd(XQ::VoidCallback onEarned);
};
