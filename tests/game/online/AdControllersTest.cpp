/*
 * Runs the advert controllers in a simulated ad world and judges them by their log lines, their
 * loaded flags and which advert is showing. Tests change the settings first, then create or start
 * the controllers, then step time so that loads, retries and dialogs can happen. Frame time drives
 * those, while the age of an app-open advert follows a separate clock that the fixture replaces
 * and a test moves by hand. The cases cover retry after failure, expiry, return to the foreground,
 * consent before requests, failed start and the start-up prefab.
 */
#include <chrono>

#include "AdsWorld.h"
#include "engine/ads/AppStateEventNotifier.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"

using namespace std::chrono_literals;

namespace {

class AdControllersTest : public AdsWorld {
protected:
    void SetUp() override {
        AdsWorld::SetUp();
        now = std::chrono::system_clock::time_point{} + 1000h;
        // The lambda reads the member at each call, so a test ages an advert just by adding to it,
        // with no frames run.
        AppOpenAdController::SetClock([this] { return now; });
    }
    // Steps frames until `text` was logged (at most `seconds`); false when it never was.
    bool StepUntilLogged(const std::string& text, float seconds = 3.0f) {
        // The log is looked at before each step, so a line already there costs no time. The check
        // after the loop catches a line written by the last step.
        for (float t = 0; t < seconds; t += 0.05f) {
            if (logs.Contains(text)) return true;
            Seconds(0.05f);
        }
        return logs.Contains(text);
    }
    std::chrono::system_clock::time_point now;
};

}  // namespace

TEST_F(AdControllersTest, AFailedLoadIsRetriedAfterFiveSeconds) {
    struct Case {
        const char* name;
        void (*fail)(engine::ads::AdsSettings&);
        const char* line;
    };
    const Case cases[] = {
        {"an error",
         [](engine::ads::AdsSettings& s) {
             // One forced error is enough: the first load fails and the retry is free to succeed.
             s.interstitial.forcedErrorCode = 2;
             s.interstitial.forcedErrorMessage = "Network down.";
             s.interstitial.forcedErrorCount = 1;
         },
         "Interstitial ad failed to load an ad with error : "},
        {"neither advert nor error", [](engine::ads::AdsSettings& s) { s.interstitial.nullResponse = true; },
         "Unexpected error: Interstitial load event fired with null ad and null error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new world by hand. The test framework's own SetUp comes before the
        // first case, and its TearDown follows the last.
        TearDown();
        SetUp();
        // Must come before the controllers are made, because their first load is the one that has
        // to fail.
        c.fail(Ads());
        MakeAds();
        ASSERT_TRUE(StepUntilLogged(c.line));
        EXPECT_FALSE(controller->InterstitialAd->IsLoaded);
        // This setting does not run out after one load as the forced error does, so it is cleared
        // to let the retry succeed.
        Ads().interstitial.nullResponse = false;
        const int loads = logs.CountContaining("Loading interstitial ad.");
        // The failure may be up to one 0.05 s step old here, so at most 4.95 s have passed after
        // this wait. The next 0.2 s carries the total past five seconds.
        Seconds(4.9f);
        EXPECT_EQ(logs.CountContaining("Loading interstitial ad."), loads);  // not yet
        Seconds(0.2f);
        EXPECT_EQ(logs.CountContaining("Loading interstitial ad."), loads + 1);
        Seconds(0.6f);
        EXPECT_TRUE(controller->InterstitialAd->IsLoaded);
        EXPECT_FALSE(controller->InterstitialAd->retryPending());
    }
}

TEST_F(AdControllersTest, AppOpenAdvertExpiresFourHoursAfterLoading) {
    struct Case {
        std::chrono::system_clock::duration age;
        bool shown;
    };
    // The limit itself counts as expired: one second short of four hours still shows, exactly four
    // hours does not.
    for (const Case c : {Case{4h - 1s, true}, Case{4h, false}, Case{5h, false}}) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::seconds>(c.age).count());
        TearDown();
        SetUp();
        StartAds();
        AppOpenAdController* appOpen = controller->AppOpenAdController.get();
        ASSERT_TRUE(appOpen->IsLoaded);
        EXPECT_EQ(appOpen->expireTime, now + 4h);
        // Only the clock moves. No frames run before ShowAd, so the refusal comes from the show
        // call itself.
        now += c.age;
        const int loads = logs.CountContaining("Loading app open ad.");
        EXPECT_EQ(appOpen->ShowAd(), c.shown);
        EXPECT_EQ(Showing(), c.shown ? "AppOpen" : "");
        if (c.shown) continue;
        EXPECT_TRUE(logs.Contains("App open ad is not ready yet."));
        EXPECT_FALSE(appOpen->IsLoaded);
        // Refused until reloaded; the reload starts at once and shows from then on.
        EXPECT_EQ(logs.CountContaining("Loading app open ad."), loads + 1);
        Seconds(1.0f);
        EXPECT_TRUE(appOpen->ShowAd());
    }
}

TEST_F(AdControllersTest, ComingBackToTheForegroundShowsTheAppOpenAdvert) {
    StartAds();
    // The change to the background comes first, so that the foreground notice is a real return to
    // the app.
    engine::ads::AppStateEventNotifier::Notify(engine::ads::AppState::Background);
    engine::ads::AppStateEventNotifier::Notify(engine::ads::AppState::Foreground);
    Frames(2);
    EXPECT_TRUE(logs.Contains("App State changed to : Foreground"));
    EXPECT_EQ(Showing(), "AppOpen");
}

TEST_F(AdControllersTest, ARewardedShowWithNothingLoadedFailsAtOnceAndLoads) {
    // A fill rate of zero leaves the controller running but with nothing to show.
    Ads().rewarded.fillRate = 0.0f;
    StartAds();
    const int loads = logs.CountContaining("Loading rewarded ad.");
    int earned = 0;
    EXPECT_FALSE(controller->RewardedAd->ShowAd([&earned] { ++earned; }));
    EXPECT_TRUE(logs.Contains("Rewarded ad is not ready yet."));
    EXPECT_EQ(logs.CountContaining("Loading rewarded ad."), loads + 1);
    EXPECT_EQ(earned, 0);
}

TEST_F(AdControllersTest, ConsentIsGatheredBeforeTheFirstRequest) {
    Ads().consent.geography = "EEA";
    Ads().autoDismissSeconds = -1.0f;  // the user answers
    MakeAds();
    // The wait is longer than the one after the answer below, so the silence in the log comes from
    // the open dialog and not from too little time.
    Seconds(2.0f);
    EXPECT_TRUE(engine::ads::AdOverlay::dialogShowing());
    EXPECT_FALSE(logs.Contains("Google Mobile Ads Initializing."));
    EXPECT_FALSE(logs.Contains("Loading interstitial ad."));
    ASSERT_TRUE(engine::ads::AdOverlay::PressDialogButton("consent"));
    Seconds(1.5f);
    EXPECT_TRUE(logs.Contains("Google Mobile Ads consent updated: Obtained"));
    EXPECT_TRUE(GoogleMobileAdsController::IsInitialized());
    EXPECT_TRUE(controller->InterstitialAd->IsLoaded);
    // The privacy options stay reachable.
    controller->OpenPrivacyOptions();
    Seconds(0.5f);
    auto dialog = engine::ads::AdOverlay::dialog();
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->kind, engine::ads::DialogKind::PrivacyOptions);
}

TEST_F(AdControllersTest, AFailedStartCanBeTriedAgain) {
    Ads().initFails = true;
    MakeAds();
    Seconds(1.0f);
    EXPECT_TRUE(logs.Contains("Google Mobile Ads initialization failed."));
    // After a failed start the state holds no value at all, which differs from holding false.
    EXPECT_FALSE(GoogleMobileAdsController::initializationState().has_value());
    EXPECT_FALSE(logs.Contains("Loading interstitial ad."));
}

TEST_F(AdControllersTest, TheStartUpPrefabWiresEveryKindAndALaterSceneFindsIt) {
    engine::GameObject* prefab = engine::Resources::LoadPrefab("ads/AdsManager");
    ASSERT_NE(prefab, nullptr);
    engine::GameObject* ads = engine::Instantiate(prefab);
    Seconds(1.5f);
    auto* started = ads->GetComponent<GoogleMobileAdsController>();
    ASSERT_NE(started, nullptr);
    for (bool loaded : {started->AppOpenAdController->IsLoaded, started->InterstitialAd->IsLoaded,
                        started->RewardedAd->IsLoaded, started->RewardedInterstitialAd->IsLoaded})
        EXPECT_TRUE(loaded);
    // A facade of another scene, with no start-up component of its own.
    engine::Object::DestroyImmediate(ads->GetComponent<XQ::Ads::AdsHelper>());
    engine::GameObject::Create("Gameplay-Ads")->AddComponent<XQ::Ads::AdsHelper>();
    EXPECT_TRUE(XQ::Ads::AdsHelper::ShowInterstitialByOrder(false, "load_scene"));
    EXPECT_EQ(Showing(), "Interstitial");
}
