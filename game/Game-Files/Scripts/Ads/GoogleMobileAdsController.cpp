/*
 * Takes the advertising SDK from consent to the first loaded adverts. Start sets the request
 * options, then two routes lead to InitializeGoogleMobileAds: consent already held from an earlier
 * run, and the callback that ends consent gathering. The static _isInitialized lets one start
 * through and turns the other away. A successful start ends in LoadAll. The callbacks that need
 * the component hold an engine::Ref and test it before use.
 */
#include "game/Game-Files/Scripts/Ads/GoogleMobileAdsController.h"

#include "engine/ads/ConsentInformation.h"
#include "engine/ads/MobileAds.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"

namespace {
// The bool exists so that its initialiser registers the hook at program start, without needing an
// instance.
const bool resetHooked = [] {
    engine::PlayerLoop::AddResetHook([] { GoogleMobileAdsController::ResetStatics(); });
    return true;
}();
}  // namespace

void GoogleMobileAdsController::ResetStatics() {
    // Left at true, the flag would make the next run return early from InitializeGoogleMobileAds
    // and preload nothing.
    _isInitialized.reset();
}

void GoogleMobileAdsController::Awake() {
    engine::Object::DontDestroyOnLoad(gameObject());
    engine::ads::MobileAds::set_raiseAdEventsOnMainThread(true);
}

void GoogleMobileAdsController::Start() {
    engine::ads::MobileAds::set_pauseAppDuringFullScreenAd(true);  // honoured on iPhone only
    engine::ads::MobileAds::set_raiseAdEventsOnMainThread(true);
    engine::ads::RequestConfiguration configuration;
    configuration.testDeviceIds = TestDeviceIds;
    // Must come before initialisation can begin, so that the requests made by LoadAll already
    // carry the test device ids.
    engine::ads::MobileAds::SetRequestConfiguration(configuration);
    // Consent given in an earlier run lets adverts start at once.
    if (GoogleMobileAdsConsentController::CanRequestAds()) InitializeGoogleMobileAds();
    // Runs even when the SDK is already starting, so that consent is brought up to date on each
    // start.
    GatherConsent();
}

void GoogleMobileAdsController::GatherConsent() {
    engine::Log::Info("Google Mobile Ads gathering consent.");
    if (!consentController) {
        engine::Log::Error("Failed to gather consent with error: no consent controller is set.");
        if (GoogleMobileAdsConsentController::CanRequestAds()) InitializeGoogleMobileAds();
        return;
    }
    engine::Ref<GoogleMobileAdsController> self(this);
    consentController->GatherConsent([self](std::optional<std::string> error) {
        if (error)
            engine::Log::Error("Failed to gather consent with error: " + *error);
        else
            engine::Log::Info(std::string("Google Mobile Ads consent updated: ") +
                              engine::ads::ConsentStatusName(engine::ads::ConsentInformation::consentStatus()));
        // Checked after an error too: a failed update doesn't cancel consent that still allows
        // requests.
        if (GoogleMobileAdsConsentController::CanRequestAds()) {
            if (GoogleMobileAdsController* c = self.get()) c->InitializeGoogleMobileAds();
        }
    });
}

void GoogleMobileAdsController::InitializeGoogleMobileAds() {
    // Tests for a value, not for true: if Start has set false and the consent callback arrives
    // before the SDK answers, the second call stops here.
    if (_isInitialized.has_value()) return;  // starting or started
    // Set before the call to Initialize, so that its callback has the last word on the state.
    _isInitialized = false;
    engine::Log::Info("Google Mobile Ads Initializing.");
    engine::Ref<GoogleMobileAdsController> self(this);
    engine::ads::MobileAds::Initialize([self](std::optional<engine::ads::InitializationStatus> status) {
        if (!status) {
            engine::Log::Error("Google Mobile Ads initialization failed.");
            _isInitialized.reset();  // a later call may try again
            return;
        }
        for (const auto& [name, adapter] : status->adapterStatusMap)
            engine::Log::Info("Adapter " + name + " is " + engine::ads::AdapterStateName(adapter.initializationState));
        engine::Log::Info("Google Mobile Ads initialization complete.");
        // The state is shared, so it is recorded even if this component is gone; then only the
        // preload is skipped.
        _isInitialized = true;
        if (GoogleMobileAdsController* c = self.get()) c->LoadAll();
    });
}

void GoogleMobileAdsController::LoadAll() {
    // Each reference is tested separately, so an unassigned controller leaves out its own kind
    // alone.
    if (AppOpenAdController) AppOpenAdController->LoadAd();
    if (InterstitialAd) InterstitialAd->LoadAd();
    if (RewardedAd) RewardedAd->LoadAd();
    if (RewardedInterstitialAd) RewardedInterstitialAd->LoadAd();
}

void GoogleMobileAdsController::OpenAdInspector() {
    engine::Log::Info("Opening ad Inspector.");
    engine::ads::MobileAds::OpenAdInspector([](std::optional<engine::ads::AdError> error) {
        if (error)
            engine::Log::Error("Ad Inspector failed to open with error: " + error->ToString());
        else
            engine::Log::Info("Ad Inspector opened successfully.");
    });
}

void GoogleMobileAdsController::OpenPrivacyOptions() {
    if (!consentController) {
        engine::Log::Error("Failed to show consent privacy form with error: no consent controller is set.");
        return;
    }
    consentController->ShowPrivacyOptionsForm([](std::optional<std::string> error) {
        if (error)
            engine::Log::Error("Failed to show consent privacy form with error: " + *error);
        else
            engine::Log::Info("Privacy form opened successfully.");
    });
}
