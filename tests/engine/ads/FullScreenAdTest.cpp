/*
 * Exercises the adverts that take over the screen: loading and its failures, showing, the
 * countdown to closing, rewards, and removal by destruction or an engine reset. Most tests load an
 * advert through a helper that steps past the load latency, attach a journal, show the advert and
 * then step time or press on the overlay. An advert is good for one completed showing, and its
 * events are compared as an ordered list.
 */
#include <memory>
#include <optional>

#include "AdsTestUtil.h"
#include "engine/ads/AdOverlay.h"
#include "engine/ads/AppOpenAd.h"
#include "engine/ads/InterstitialAd.h"
#include "engine/ads/RewardedAd.h"
#include "engine/ads/RewardedInterstitialAd.h"

using namespace engine::ads;

namespace {

// Keeps a separate flag for the answer because a load may legitimately answer with neither an
// advert nor an error.
struct LoadResult {
    bool answered = false;
    std::shared_ptr<RewardedAd> ad;
    std::optional<LoadAdError> error;
};

// Returns the advert once 0.6 s have been stepped, past the 0.5 s latency, or null if the load
// failed. The callback writes to a local variable, so it has to run before this returns; raising
// the latency above the stepped time would break that.
template <class T>
std::shared_ptr<T> LoadNow(const std::string& unit = "unit-1") {
    std::shared_ptr<T> out;
    T::Load(unit, {}, [&](std::shared_ptr<T> ad, std::optional<LoadAdError>) { out = ad; });
    engine::PlayerLoop::StepSeconds(0.6f, 0.05f);
    return out;
}

template <class T>
void Watch(Journal& j, T& ad) {
    ad.fullScreenContentOpened.Add([&j] { j.Add("opened"); });
    ad.impressionRecorded.Add([&j] { j.Add("impression"); });
    // The value is written in micros: 1000 stands for a thousandth of a currency unit.
    ad.paid.Add([&j](AdValue v) { j.Add("paid " + std::to_string(v.valueMicros) + " " + v.currencyCode); });
    ad.clicked.Add([&j] { j.Add("clicked"); });
    ad.fullScreenContentClosed.Add([&j] { j.Add("closed"); });
    ad.fullScreenContentFailed.Add([&j](AdError e) { j.Add("failed " + std::to_string(e.code)); });
}

}  // namespace

TEST_F(AdsTest, FailedLoadsReachTheCallerAfterTheLatency) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*setup)(AdsSettings&);
        std::string unit;
        int code;  // -1: neither advert nor error
    };
    const Case cases[] = {
        {"forced",
         [](AdsSettings& s) {
             s.rewarded.forcedErrorCode = AdErrorCode::NetworkError;
             s.rewarded.forcedErrorMessage = "Network down.";
         },
         "unit", AdErrorCode::NetworkError},
        {"no fill", [](AdsSettings& s) { s.rewarded.fillRate = 0.0f; }, "unit", AdErrorCode::NoFill},
        {"empty unit id", [](AdsSettings&) {}, "", AdErrorCode::InvalidRequest},
        {"null answer", [](AdsSettings& s) { s.rewarded.nullResponse = true; }, "unit", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the fixture's set-up again so that one case's forced failure does not leak into the
        // next.
        SetUp();
        c.setup(AdsSettings::Edit());
        LoadResult r;
        RewardedAd::Load(c.unit, {}, [&](std::shared_ptr<RewardedAd> ad, std::optional<LoadAdError> e) {
            r.answered = true;
            r.ad = ad;
            r.error = e;
        });
        // Stops short of the 0.5 s latency; the next 0.2 s crosses it. Even a failure known from
        // the start, such as an empty unit id, waits its turn.
        Seconds(0.4f);
        EXPECT_FALSE(r.answered);
        Seconds(0.2f);
        ASSERT_TRUE(r.answered);
        EXPECT_EQ(r.ad, nullptr);
        if (c.code < 0) {
            EXPECT_FALSE(r.error.has_value());
        } else {
            ASSERT_TRUE(r.error.has_value());
            EXPECT_EQ(r.error->code, c.code);
            EXPECT_FALSE(r.error->message.empty());
        }
    }
    // The log capture belongs to the fixture object and is not replaced by SetUp, so the first
    // case's message can still be found here.
    EXPECT_TRUE(logs.Contains("Network down."));
}

TEST_F(AdsTest, ForcedFailureCountFailsOnlyTheFirstLoads) {
    AdsSettings::Edit().interstitial.forcedErrorCode = AdErrorCode::InternalError;
    // The first load uses up the single forced failure, so the second succeeds although the error
    // code is still set.
    AdsSettings::Edit().interstitial.forcedErrorCount = 1;
    std::vector<bool> loaded;
    for (int i = 0; i < 2; ++i) {
        InterstitialAd::Load("unit", {},
                             [&](std::shared_ptr<InterstitialAd> ad, std::optional<LoadAdError> e) {
                                 loaded.push_back(ad != nullptr && !e);
                             });
        Seconds(0.6f);
    }
    EXPECT_EQ(loaded, (std::vector<bool>{false, true}));
}

TEST_F(AdsTest, RewardOnlyWhenWatchedToTheEnd) {
    int rewards = 0;
    Reward got;
    auto early = LoadNow<RewardedAd>();
    ASSERT_TRUE(early);
    Journal j;
    Watch(j, *early);
    early->Show([&](Reward) { ++rewards; });
    Seconds(1.0f);
    ASSERT_TRUE(AdOverlay::fullScreen().has_value());
    // One of the three seconds has gone, which leaves two on the counter.
    EXPECT_EQ(AdOverlay::fullScreen()->countdown, 2);
    EXPECT_TRUE(AdOverlay::PressClose());  // rewarded adverts may be closed early
    Seconds(0.1f);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(j.events.back(), "closed");
    EXPECT_TRUE(logs.Contains("no reward"));

    auto full = LoadNow<RewardedAd>();
    ASSERT_TRUE(full);
    full->Show([&](Reward r) {
        ++rewards;
        got = r;
    });
    // Just past the 3 s duration: the reward comes while the card is still open, without waiting
    // for it to be closed.
    Seconds(3.1f);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(AdOverlay::fullScreen()->rewardEarned);
    // Staying longer neither closes the card nor grants a second reward.
    Seconds(2.0f);
    EXPECT_TRUE(AdOverlay::PressClose());
    Seconds(0.1f);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(got.amount, AdsSettings::Current().rewarded.rewardAmount);
    EXPECT_EQ(got.type, AdsSettings::Current().rewarded.rewardType);

    // A used advert cannot be shown again, and grants nothing more.
    Journal again;
    // Attached only now, so this journal holds nothing from the first showing.
    Watch(again, *full);
    EXPECT_FALSE(full->CanShowAd());
    full->Show([&](Reward) { ++rewards; });
    // Longer than a whole advert, so a reward wrongly started by the second Show would have time
    // to arrive.
    Seconds(4.0f);
    EXPECT_EQ(again.events,
              (std::vector<std::string>{"failed " + std::to_string(AdErrorCode::AdAlreadyUsed)}));
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdsTest, EventsComeInSdkOrderOnTheMainThread) {
    for (AdFormat format : {AdFormat::Rewarded, AdFormat::RewardedInterstitial}) {
        SCOPED_TRACE(AdFormatName(format));
        SetUp();
        Journal j;
        // Holds the advert beyond the branch that loads it, whose own pointer ends with its block.
        std::shared_ptr<FullScreenAd> keep;
        auto onReward = [&](Reward) { j.Add("reward"); };
        if (format == AdFormat::Rewarded) {
            auto ad = LoadNow<RewardedAd>();
            ASSERT_TRUE(ad);
            Watch(j, *ad);
            ad->Show(onReward);
            keep = ad;
        } else {
            auto ad = LoadNow<RewardedInterstitialAd>();
            ASSERT_TRUE(ad);
            Watch(j, *ad);
            ad->Show(onReward);
            keep = ad;
        }
        // Posted to the main thread: nothing is raised inside Show itself.
        EXPECT_TRUE(j.events.empty());
        // Passes the 3 s duration, which puts the reward ahead of the click and the close in the
        // journal.
        Seconds(3.5f);
        ASSERT_TRUE(AdOverlay::fullScreen().has_value());
        // The card's centre counts as a click on the advert, while the close button only closes
        // it.
        AdOverlay::Tap(AdOverlay::fullScreen()->cardRect.center());
        AdOverlay::Tap(AdOverlay::fullScreen()->closeButton.rect.center());
        EXPECT_FALSE(AdOverlay::fullScreenShowing());
        Seconds(0.1f);
        const std::string paid =
            "paid " + std::to_string(AdsSettings::Current().kind(format).paidValueMicros) + " USD";
        EXPECT_EQ(j.events,
                  (std::vector<std::string>{"opened", "impression", paid, "reward", "clicked", "closed"}));
        EXPECT_TRUE(j.allOnMainThread);
    }
}

TEST_F(AdsTest, WithoutMainThreadDeliveryEventsAreRaisedAtOnce) {
    // Undoes the fixture's choice, and comes before the load so that it holds for the whole life
    // of the advert.
    MobileAds::set_raiseAdEventsOnMainThread(false);
    auto ad = LoadNow<AppOpenAd>();
    ASSERT_TRUE(ad);
    Journal j;
    Watch(j, *ad);
    ad->Show();
    EXPECT_EQ(j.events.size(), 3u);  // opened, impression, paid from inside Show
}

TEST_F(AdsTest, InterstitialCardCountsDownBeforeItCanBeClosed) {
    auto ad = LoadNow<InterstitialAd>();
    ASSERT_TRUE(ad);
    Journal j;
    Watch(j, *ad);
    ad->Show();
    Seconds(0.5f);
    auto card = AdOverlay::fullScreen();
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->badge, "Test Ad");
    // 1.5 s remain, and the counter rounds up, so it reaches 0 only when the card may be closed.
    EXPECT_EQ(card->countdown, 2);
    EXPECT_FALSE(card->closeButton.enabled);
    // The button lies within the card, so a tap there must be taken as a close rather than as a
    // click on the advert.
    EXPECT_TRUE(card->cardRect.Contains(card->closeButton.rect.center()));
    EXPECT_FALSE(AdOverlay::PressClose());
    EXPECT_TRUE(AdOverlay::Covers({1.0f, 1.0f}));  // the whole screen belongs to the card

    // Another full-screen advert cannot open over it.
    auto other = LoadNow<InterstitialAd>("unit-2");
    Journal jo;
    Watch(jo, *other);
    other->Show();
    Seconds(0.1f);
    EXPECT_EQ(jo.events,
              (std::vector<std::string>{"failed " + std::to_string(AdErrorCode::AnotherAdShowing)}));
    // Being refused does not use the advert up, unlike a showing that went ahead.
    EXPECT_TRUE(other->CanShowAd());  // still usable later

    // The card has now been open for 0.5 + 0.6 + 0.1 + 1.5 = 2.7 s, past the 2 s it must stay.
    Seconds(1.5f);
    card = AdOverlay::fullScreen();
    EXPECT_EQ(card->countdown, 0);
    EXPECT_TRUE(card->closeButton.enabled);
    // A tap on the screen's close button through engine input.
    engine::Input::FeedMouseButton(0, true);
    engine::Input::FeedMousePosition(card->closeButton.rect.center());
    // Press and position are both fed before any frame runs, so the tap is handled at the button.
    Seconds(0.1f);
    EXPECT_FALSE(AdOverlay::fullScreenShowing());
    EXPECT_EQ(j.events.back(), "closed");
}

TEST_F(AdsTest, DestroyedAdvertLeavesTheScreenSilently) {
    auto ad = LoadNow<RewardedAd>();
    ASSERT_TRUE(ad);
    Journal j;
    Watch(j, *ad);
    int rewards = 0;
    ad->Show([&](Reward) { ++rewards; });
    // Lets the opening events come through first; they are the only ones expected.
    Seconds(0.1f);
    ad->Destroy();
    EXPECT_FALSE(AdOverlay::fullScreenShowing());
    // Runs past the 3 s at which the reward would have been due. Destroying the advert cancels it,
    // and no closing event is raised either.
    Seconds(4.0f);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(j.events, (std::vector<std::string>{"opened", "impression", "paid 1000 USD"}));
    EXPECT_FALSE(ad->CanShowAd());
}

TEST_F(AdsTest, ResetDropsPendingLoadsAndHeldAdverts) {
    bool answered = false;
    InterstitialAd::Load(
        "unit", {}, [&](std::shared_ptr<InterstitialAd>, std::optional<LoadAdError>) { answered = true; });
    // Its 0.6 s also complete the first load, so only the load started next is still pending at
    // the reset.
    auto held = LoadNow<InterstitialAd>();
    InterstitialAd::Load(
        "unit", {}, [&](std::shared_ptr<InterstitialAd>, std::optional<LoadAdError>) { answered = true; });
    // Clears the answer of the first load, leaving the flag to report on the pending one alone.
    answered = false;
    engine::PlayerLoop::ResetAll();
    Seconds(1.0f);
    EXPECT_FALSE(answered);
    // The test's pointer outlives the reset, but the advert behind it can no longer be shown.
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->CanShowAd());
}
