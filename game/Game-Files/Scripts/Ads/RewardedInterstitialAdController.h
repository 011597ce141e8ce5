#pragma once
// Keeps one rewarded interstitial; its reward is granted once, when the SDK reports it earned.
#include "engine/ads/RewardedInterstitialAd.h"
#include "game/Common/DataTypes/Callbacks.h"
#include "game/Game-Files/Scripts/Ads/FullScreenAdController.h"

class RewardedInterstitialAdController : public FullScreenAdController<engine::ads::RewardedInterstitialAd> {
    ENGINE_COMPONENT(RewardedInterstitialAdController)
public:
    RewardedInterstitialAdController();
    // Shows the held advert; onEarned runs once for this showing when the reward is earned.
    // With nothing showable: false, and a new load starts at once.
    bool ShowAd(XQ::VoidCallback onEarned);
};
