#pragma once
// Keeps one interstitial advert and shows it when the advert facade asks.
#include "engine/ads/InterstitialAd.h"
#include "game/Game-Files/Scripts/Ads/FullScreenAdController.h"

class InterstitialAdController : public FullScreenAdController<engine::ads::InterstitialAd> {
    ENGINE_COMPONENT(InterstitialAdController)
public:
    InterstitialAdController();
    // False (and no new load) when nothing showable is held.
    bool ShowAd();
};
