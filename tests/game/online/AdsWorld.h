#pragma once
// The online world with the stand-in advertising SDK: short house-advert timings, adverts that
// close by themselves when their countdown ends, consent not needed unless a test says so, and
// a scene object holding the ads start-up component, its four full-screen controllers, its
// consent controller and the advert facade.
#include <string>
#include <vector>

#include "OnlineTest.h"
#include "engine/ads/AdOverlay.h"
#include "engine/ads/AdsSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/Game-Files/Scripts/Ads/AdsHelper.h"
#include "game/Game-Files/Scripts/Ads/GoogleMobileAdsController.h"

class AdsWorld : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        engine::ads::AdsSettings s;
        s.initLatency = 0.1f;
        s.autoDismissSeconds = 0.0f;
        for (auto* k : {&s.appOpen, &s.interstitial, &s.rewarded, &s.rewardedInterstitial, &s.banner}) {
            k->loadLatency = 0.5f;
            k->duration = 0.2f;
            k->closeableAfter = 0.0f;
        }
        s.consent.geography = "NotEEA";
        s.consent.updateLatency = 0.1f;
        s.consent.formLoadLatency = 0.1f;
        s.consent.persist = false;
        engine::ads::AdsSettings::Set(s);
    }
    static engine::ads::AdsSettings& Ads() { return engine::ads::AdsSettings::Edit(); }

    // The ads start-up object; the SDK starts when its scene starts (the next frame).
    GoogleMobileAdsController* MakeAds() {
        engine::GameObject* go = engine::GameObject::Create("Ads");
        controller = go->AddComponent<GoogleMobileAdsController>();
        controller->AppOpenAdController = go->AddComponent<AppOpenAdController>();
        controller->InterstitialAd = go->AddComponent<InterstitialAdController>();
        controller->RewardedAd = go->AddComponent<RewardedAdController>();
        controller->RewardedInterstitialAd = go->AddComponent<RewardedInterstitialAdController>();
        controller->consentController = go->AddComponent<GoogleMobileAdsConsentController>();
        controller->AppOpenAdController->AdUnitIdAndroid = "app-open-unit";
        controller->InterstitialAd->AdUnitIdAndroid = "interstitial-unit";
        controller->RewardedAd->AdUnitIdAndroid = "rewarded-unit";
        controller->RewardedInterstitialAd->AdUnitIdAndroid = "rewarded-interstitial-unit";
        helper = go->AddComponent<XQ::Ads::AdsHelper>();
        helper->AdsController = controller;
        return controller;
    }
    // Started and every kind that fills loaded.
    GoogleMobileAdsController* StartAds() {
        MakeAds();
        Seconds(1.5f);
        return controller;
    }
    // The analytics events the hosted side received, as "name:placement".
    std::vector<std::string> AdEvents() const {
        std::vector<std::string> out;
        for (const HostedEvent& e : hosted)
            out.push_back(e.name + ":" + (e.params.empty() ? "" : std::get<std::string>(e.params[0].value)));
        return out;
    }
    // The format of the full-screen card on screen, or "" when none.
    static std::string Showing() {
        auto card = engine::ads::AdOverlay::fullScreen();
        return card ? engine::ads::AdFormatName(card->format) : "";
    }

    GoogleMobileAdsController* controller = nullptr;
    XQ::Ads::AdsHelper* helper = nullptr;
};
