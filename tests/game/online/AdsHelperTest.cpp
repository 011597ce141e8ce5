/*
 * Checks the advert facade: which format a call ends up showing, which events it reports, when a
 * reward is granted and how interstitials are paced. Each test sets which formats have adverts,
 * starts the ads, calls the static functions of AdsHelper and then lets time pass so that adverts
 * close and load again. Pacing rests on a call counter that outlives a single call, so the order
 * of calls and the waits between them are part of what is tested.
 */
#include "AdsWorld.h"
#include "game/Game-Files/Scripts/Ads/RewardOnce.h"

using XQ::Ads::AdsHelper;

namespace {

struct Fill {
    bool appOpen, interstitial, rewarded, rewardedInterstitial;
};

class AdsHelperTest : public AdsWorld {
protected:
    // Fill rates are set before the start, since the first loads happen during it. Clearing what
    // was hosted meanwhile leaves just the results of the test's own calls.
    void Start(Fill f) {
        Ads().appOpen.fillRate = f.appOpen ? 1.0f : 0.0f;
        Ads().interstitial.fillRate = f.interstitial ? 1.0f : 0.0f;
        Ads().rewarded.fillRate = f.rewarded ? 1.0f : 0.0f;
        Ads().rewardedInterstitial.fillRate = f.rewardedInterstitial ? 1.0f : 0.0f;
        StartAds();
        hosted.clear();
    }
};

}  // namespace

TEST_F(AdsHelperTest, EachCallFallsBackInItsFixedOrder) {
    // The expected events are those present right after the call, before any time passes, so a
    // reward earned by watching is not among them.
    struct Case {
        const char* name;
        Fill fill;
        bool (*call)(XQ::VoidCallback);
        bool shown;
        const char* format;
        std::vector<std::string> events;  // at the call
        int earnedAtOnce;
    };
    // The unary plus turns a lambda without captures into a plain function pointer, which the
    // table's call field needs. App-open calls take no reward callback, so the one passed in is
    // ignored.
    auto appOpen = +[](XQ::VoidCallback) { return AdsHelper::ShowAppOpen("load_scene_Gameplay"); };
    auto rewarded = +[](XQ::VoidCallback e) { return AdsHelper::ShowRewarded("rewarded", "in_game_car_unlock", e); };
    auto rewardedInterstitial =
        +[](XQ::VoidCallback e) { return AdsHelper::ShowInterstitialRewarded("garage_unlock", e); };
    const std::vector<Case> cases = {
        {"app-open", {true, true, true, true}, appOpen, true, "AppOpen", {"app_open_ad_show:load_scene_Gameplay"}, 0},
        {"app-open falls back to an unpaced interstitial", {false, true, true, true}, appOpen, true, "Interstitial",
         {}, 0},
        {"app-open with nothing", {false, false, true, true}, appOpen, false, "", {}, 0},
        {"rewarded", {true, true, true, true}, rewarded, true, "Rewarded", {"rewarded_ad_show:in_game_car_unlock"}, 0},
        {"rewarded falls back to a rewarded interstitial", {true, true, false, true}, rewarded, true,
         "RewardedInterstitial", {}, 0},
        {"then to an interstitial that rewards at once", {true, true, false, false}, rewarded, true, "Interstitial",
         {"rewarded_ad_earned:in_game_car_unlock"}, 1},
        {"rewarded with nothing", {true, false, false, false}, rewarded, false, "", {}, 0},
        {"rewarded interstitial", {false, false, false, true}, rewardedInterstitial, true, "RewardedInterstitial",
         {"rewarded_interstitial_ad_show:garage_unlock"}, 0},
        {"rewarded interstitial with none", {true, true, true, false}, rewardedInterstitial, false, "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world per case also puts the interstitial counter back, which the last check of
        // the loop relies on.
        TearDown();
        SetUp();
        Start(c.fill);
        int earned = 0;
        // For fills {true, true, false, false} a rewarded call finds neither rewarded format,
        // shows the interstitial and grants the reward before returning, so earned is already 1.
        EXPECT_EQ(c.call([&earned] { ++earned; }), c.shown);
        EXPECT_EQ(Showing(), c.format);
        EXPECT_EQ(AdEvents(), c.events);
        EXPECT_EQ(earned, c.earnedAtOnce);
        EXPECT_EQ(AdsHelper::interstitialCallCount(), 0);  // unpaced fallbacks never count
    }
}

TEST_F(AdsHelperTest, WatchedRewardIsGrantedOncePerShowing) {
    Start({true, true, true, true});
    int earned = 0;
    bool onMainThreadInAFrame = false;
    ASSERT_TRUE(AdsHelper::ShowRewardedByOrder("fuel", [&] {
        ++earned;
        // Recorded inside the callback, because the thread and the frame state can be judged only
        // while it runs. Game code in a reward callback may then touch scene objects.
        onMainThreadInAFrame = engine::MainThread::IsMainThread() && engine::PlayerLoop::inFrame();
    }));
    EXPECT_EQ(earned, 0);  // only when watched to its end
    Seconds(1.5f);         // the countdown ends, the card closes and the next advert loads
    EXPECT_EQ(earned, 1);
    EXPECT_TRUE(onMainThreadInAFrame);
    EXPECT_EQ(AdEvents(), (std::vector<std::string>{"rewarded_ad_show:fuel", "rewarded_ad_earned:fuel"}));
    // This overload takes no placement name, and its events carry "none" instead.
    ASSERT_TRUE(AdsHelper::ShowRewardedByOrder([&earned] { ++earned; }));  // another showing earns again
    Seconds(1.5f);
    EXPECT_EQ(earned, 2);
    EXPECT_EQ(AdEvents().back(), "rewarded_ad_earned:none");
}

TEST_F(AdsHelperTest, AHandlerReportedTwiceGrantsOnce) {
    int earned = 0;
    std::function<void(engine::ads::Reward)> handler =
        XQ::Ads::OncePerShowing([&earned](engine::ads::Reward) { ++earned; });
    // Copying a std::function copies the callable in it. The once-only mark must therefore be
    // shared between copies, or this copy would grant a second reward.
    auto copy = handler;  // the SDK may keep copies of what it was given
    handler({1.0, "coins"});
    copy({1.0, "coins"});
    handler({1.0, "coins"});
    EXPECT_EQ(earned, 1);
}

// Calls 0, 3 and 6 of the seven show, which gives three events. The wait after each call matters:
// a call with nothing loaded would not move the counter.
TEST_F(AdsHelperTest, PacedInterstitialsShowOnEveryThirdCallThatCanShow) {
    Start({true, true, true, true});
    std::vector<bool> results;
    for (int i = 0; i < 7; ++i) {
        results.push_back(AdsHelper::ShowInterstitialByOrder(true, "main_play"));
        Seconds(1.0f);  // closed and loaded again
    }
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, true, false, false, true}));
    EXPECT_EQ(AdEvents(), std::vector<std::string>(3, "interstitial_ad:main_play"));
    // An unpaced call between paced ones neither counts nor is counted.
    results.clear();
    // Seven paced calls came before, the last of them shown. The unpaced call shows without moving
    // the count, so the next two paced calls are held back and the third shows.
    for (bool paced : {false, true, true, true}) {
        results.push_back(AdsHelper::ShowInterstitial("admob", paced, "pause"));
        Seconds(1.0f);
    }
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, true}));
}

TEST_F(AdsHelperTest, PacedCallsWithNothingLoadedLeaveTheCounter) {
    Start({true, false, true, true});
    // Four refusals would have gone past a full cycle of three if they were counted.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(AdsHelper::ShowInterstitialByOrder(true, "main_play"));
    EXPECT_EQ(AdsHelper::interstitialCallCount(), 0);
    Ads().interstitial.fillRate = 1.0f;
    // Six seconds cover the five second wait before a retry and leave time for the load itself.
    Seconds(6.0f);  // the failed load's retry now fills
    // As the counter is still 0, this is the first call of a cycle and shows at once.
    EXPECT_TRUE(AdsHelper::ShowInterstitialByOrder(true, "main_play"));
    EXPECT_EQ(AdsHelper::interstitialCallCount(), 1);
}

// No ads are started here, so the static calls find no facade. They must return false quietly,
// without granting the reward or reporting an event.
TEST_F(AdsHelperTest, WithoutAFacadeInTheSceneNothingShows) {
    int earned = 0;
    EXPECT_FALSE(AdsHelper::ShowRewardedByOrder("none", [&earned] { ++earned; }));
    EXPECT_FALSE(AdsHelper::ShowAppOpen("load_scene"));
    EXPECT_FALSE(AdsHelper::ShowInterstitialByOrder(true, "x"));
    EXPECT_EQ(earned, 0);
    EXPECT_TRUE(hosted.empty());
}
