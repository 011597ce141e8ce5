/*
 * Checks ad start-up, request configuration, app-state notices, self-closing overlays, the
 * settings file and overlay drawing. Start-up, loading and consent answer through later steps, so
 * each such call is followed by Seconds() before its result is read. Settings, request
 * configuration, overlay flags and the vertex buffer are static state, so a test sets or clears
 * what it depends on before it measures.
 */
#include "AdsTestUtil.h"
#include "engine/ads/AdOverlay.h"
#include "engine/ads/AdOverlayRenderer.h"
#include "engine/ads/AppStateEventNotifier.h"
#include "engine/ads/BannerView.h"
#include "engine/ads/ConsentForm.h"
#include "engine/ads/InterstitialAd.h"
#include "engine/core/Application.h"
#include "engine/render/UiBatch.h"

using namespace engine::ads;

TEST_F(AdsTest, InitialisationReportsAdaptersAndMayBeRetried) {
    AdsSettings::Edit().initFails = true;
    int answers = 0;
    // Starts out holding a value, so the later check for an empty one proves that the failed
    // start-up really passed nullopt to the callback.
    std::optional<InitializationStatus> last = InitializationStatus{};
    auto cb = [&](std::optional<InitializationStatus> s) {
        ++answers;
        last = s;
    };
    MobileAds::Initialize(cb);
    MobileAds::Initialize(cb);  // shares the start-up under way
    Seconds(0.2f);
    EXPECT_EQ(answers, 2);
    EXPECT_FALSE(last.has_value());
    EXPECT_FALSE(MobileAds::isInitialized());

    AdsSettings::Edit().initFails = false;
    MobileAds::Initialize(cb);
    Seconds(0.2f);
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(MobileAds::isInitialized());
    const AdapterStatus* house = last->getAdapterStatusForClassName("HouseAdapter");
    ASSERT_NE(house, nullptr);
    EXPECT_STREQ(AdapterStateName(house->initializationState), "Ready");

    MobileAds::Initialize(cb);  // already started: answers at the next step
    Seconds(0.1f);
    // Two failed answers, one from the successful retry and one from the call after start-up make
    // four: each Initialize call gets its own answer.
    EXPECT_EQ(answers, 4);
}

TEST_F(AdsTest, RequestConfigurationIsKept) {
    RequestConfiguration rc;
    rc.testDeviceIds = {"SIMULATOR"};
    MobileAds::SetRequestConfiguration(rc);
    EXPECT_EQ(MobileAds::requestConfiguration().testDeviceIds, rc.testDeviceIds);
    // The configuration is static, so the reset must bring it back to its defaults or one test's
    // device ids would reach the next.
    engine::PlayerLoop::ResetAll();
    EXPECT_TRUE(MobileAds::requestConfiguration().testDeviceIds.empty());
    EXPECT_FALSE(MobileAds::raiseAdEventsOnMainThread());
}

TEST_F(AdsTest, AppStateNoticeFollowsTheEngineFocus) {
    std::vector<std::string> states;
    AppStateEventNotifier::appStateChanged().Add([&](AppState s) { states.push_back(AppStateName(s)); });
    engine::Application::focusChanged.Invoke(false);
    engine::Application::focusChanged.Invoke(false);  // no change, no notice
    AppStateEventNotifier::Notify(AppState::Foreground);
    Seconds(0.05f);
    EXPECT_EQ(states, (std::vector<std::string>{"Background", "Foreground"}));
}

TEST_F(AdsTest, HeadlessRunsDismissOverlaysBySetting) {
    AdsSettings::Edit().autoDismissSeconds = 1.0f;
    std::shared_ptr<InterstitialAd> ad;
    InterstitialAd::Load("u", {},
                         [&](std::shared_ptr<InterstitialAd> a, std::optional<LoadAdError>) { ad = a; });
    Seconds(0.6f);
    ASSERT_TRUE(ad);
    bool closed = false;
    ad->fullScreenContentClosed.Add([&] { closed = true; });
    ad->Show();
    // The advert is still up 2.5 s after Show() although the setting is 1 s, and is gone by 3.5 s.
    // The delay therefore can't be read as time since Show().
    Seconds(2.5f);
    EXPECT_TRUE(AdOverlay::fullScreenShowing());
    Seconds(1.0f);
    EXPECT_FALSE(AdOverlay::fullScreenShowing());
    // The extra 0.1 s allows the closed event to arrive a step later than the overlay's
    // disappearance.
    Seconds(0.1f);
    EXPECT_TRUE(closed);

    // The consent state has to be updated first, since the form call below decides from it whether
    // a form is required.
    ConsentInformation::Update({}, nullptr);
    Seconds(0.2f);
    ConsentForm::LoadAndShowConsentFormIfRequired(nullptr);
    Seconds(1.5f);
    EXPECT_FALSE(AdOverlay::dialogShowing());
    EXPECT_TRUE(ConsentInformation::CanRequestAds());
}

TEST_F(AdsTest, SettingsFileLoads) {
    AdsSettings::Reload();
    const AdsSettings& s = AdsSettings::Current();
    EXPECT_EQ(s.badge, "Test Ad");
    EXPECT_EQ(s.rewarded.rewardType, "coins");
    EXPECT_EQ(s.banner.paidValueMicros, 100);
    EXPECT_EQ(s.consent.geography, "EEA");
    EXPECT_FALSE(logs.Contains("[Ads] No "));
    EXPECT_FALSE(logs.Contains("malformed"));
}

TEST_F(AdsTest, OverlaysAreDrawnThroughTheUiBatch) {
    auto banner = BannerView::Create("b", AdSize::Banner(), AdPosition::Bottom);
    banner->LoadAd({});
    Seconds(0.6f);
    // Cleared before each Draw() so that the vertex count belongs to that one draw and the counts
    // can be compared.
    engine::UiBatch::Clear();
    AdOverlayRenderer::Draw();
    size_t bannerOnly = engine::UiBatch::vertices().size();
    EXPECT_GT(bannerOnly, 4u);  // the strip, its badge and its text

    ConsentInformation::Update({}, nullptr);
    Seconds(0.2f);
    ConsentForm::LoadAndShowConsentFormIfRequired(nullptr);
    Seconds(0.2f);
    engine::UiBatch::Clear();
    AdOverlayRenderer::Draw();
    EXPECT_GT(engine::UiBatch::vertices().size(), bannerOnly);

    // The banner and the consent form have not been closed here, so an empty batch shows that the
    // switch alone stops the drawing.
    AdOverlayRenderer::set_enabled(false);
    engine::UiBatch::Clear();
    AdOverlayRenderer::Draw();
    EXPECT_TRUE(engine::UiBatch::vertices().empty());
}
