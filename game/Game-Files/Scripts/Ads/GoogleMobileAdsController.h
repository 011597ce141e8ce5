#pragma once
// Starts the advertising SDK once consent has been gathered and preloads the four kinds of
// full-screen advert. Kept across scene loads. It asks the SDK, before anything else, to raise
// every advert event on the main thread, so reward handlers run there.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "game/Game-Files/Scripts/Ads/AppOpenAdController.h"
#include "game/Game-Files/Scripts/Ads/GoogleMobileAdsConsentController.h"
#include "game/Game-Files/Scripts/Ads/InterstitialAdController.h"
#include "game/Game-Files/Scripts/Ads/RewardedAdController.h"
#include "game/Game-Files/Scripts/Ads/RewardedInterstitialAdController.h"

class GoogleMobileAdsController : public engine::Component {
    ENGINE_COMPONENT(GoogleMobileAdsController)
public:
    std::vector<std::string> TestDeviceIds{"SIMULATOR"};
    engine::Ref<::AppOpenAdController> AppOpenAdController;
    engine::Ref<InterstitialAdController> InterstitialAd;
    engine::Ref<RewardedAdController> RewardedAd;
    engine::Ref<RewardedInterstitialAdController> RewardedInterstitialAd;
    engine::Ref<GoogleMobileAdsConsentController> consentController;
    ENGINE_FIELDS(TestDeviceIds, AppOpenAdController, InterstitialAd, RewardedAd, RewardedInterstitialAd,
                  consentController)

    // True once the SDK has started.
    static bool IsInitialized() { return _isInitialized.value_or(false); }
    // Not started (none), starting (false) or started (true).
    static std::optional<bool> initializationState() { return _isInitialized; }

    // Loads app-open, interstitial, rewarded and rewarded interstitial, in this order.
    void LoadAll();
    void OpenAdInspector();
    void OpenPrivacyOptions();

    void Awake() override;
    void Start() override;

    static void ResetStatics();

private:
    void GatherConsent();
    void InitializeGoogleMobileAds();

    static inline std::optional<bool> _isInitialized;
};
