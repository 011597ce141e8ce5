/*
 * Puts each advert request to the Google ads controllers and turns their answers into a bool, with
 * analytics events on the way. The show methods reach the controllers through Controller(), so
 * with no facade instance alive they return false unless test answers are set. App-open and
 * rewarded requests fall back on ShowInterstitial with pacing off, which leaves the static pacing
 * counter alone. That counter is shared by all callers and goes back to zero on an engine reset.
 */
#include "game/Game-Files/Scripts/Ads/AdsHelper.h"

#include "engine/core/PlayerLoop.h"
#include "game/Common/Util/PerRun.h"
#include "game/Firebase/AnalyticsMan.h"
#include "game/Game-Files/Scripts/Ads/RewardOnce.h"

namespace XQ::Ads {

namespace {
// Initialised for its side effect, while the program's statics are set up. The pacing counter is a
// plain static, so without this hook it would carry its value over an engine reset.
const bool resetHooked = [] {
    engine::PlayerLoop::AddResetHook([] { AdsHelper::ResetStatics(); });
    return true;
}();

struct Answers {
    AdsHelper::Answer interstitial;
    AdsHelper::Answer appOpen;
};
Answers& TestAnswers() {
    static Common::PerRun<Answers> answers;
    return answers.get();
}
}  // namespace

void AdsHelper::ResetStatics() {
    _interstitialCallCount = 0;
}

void AdsHelper::SetAnswers(Answer interstitial, Answer appOpen) {
    TestAnswers() = {std::move(interstitial), std::move(appOpen)};
}

bool AdsHelper::InterstitialShows(const std::string& placement) {
    // An empty function tests false, so a null answer leaves this kind on its real controller even
    // while the app-open answer is replaced.
    if (TestAnswers().interstitial) return TestAnswers().interstitial(placement);
    GoogleMobileAdsController* c = Controller();
    return c && c->InterstitialAd && c->InterstitialAd->ShowAd();
}

bool AdsHelper::AppOpenShows(const std::string& placement) {
    if (TestAnswers().appOpen) return TestAnswers().appOpen(placement);
    GoogleMobileAdsController* c = Controller();
    return c && c->AppOpenAdController && c->AppOpenAdController->ShowAd();
}

GoogleMobileAdsController* AdsHelper::Controller() {
    AdsHelper* helper = Instance();
    if (!helper) return nullptr;
    // The start-up component is kept across scene loads; a later scene's facade, which cannot
    // point at it in its file, finds it.
    if (!helper->AdsController) helper->AdsController = Common::detail::FindLiveComponent<GoogleMobileAdsController>();
    return helper->AdsController.get();
}

bool AdsHelper::ShowInterstitial(const std::string&, bool showEveryNTimes, const std::string& placement) {
    if (!showEveryNTimes) return InterstitialShows(placement);
    // With N = 3 the first call of a run (count 0) tries. Once it shows, the calls at counts 1 and
    // 2 return false and only count up, and the call at count 3 tries again.
    if (_interstitialCallCount % N != 0) {
        ++_interstitialCallCount;
        return false;
    }
    if (!InterstitialShows(placement)) return false;  // the next paced call tries again
    // Counted only after a real show: a failed try at count 3 leaves it at 3, so the next paced
    // call is not skipped.
    ++_interstitialCallCount;
    AnalyticsMan::LogEvent("interstitial_ad", "placement", placement);
    return true;
}

bool AdsHelper::ShowInterstitialByOrder(bool showEveryNTimes, const std::string& placement) {
    return ShowInterstitial("", showEveryNTimes, placement);
}

bool AdsHelper::ShowAppOpen(const std::string& placement) {
    if (AppOpenShows(placement)) {
        AnalyticsMan::LogEvent("app_open_ad_show", "placement", placement);
        return true;
    }
    // The fallback logs its own "interstitial_ad" event with the same placement, so
    // "app_open_ad_show" stands only for real app-open adverts.
    return ShowInterstitial("", false, placement);
}

bool AdsHelper::ShowRewarded(const std::string&, const std::string& placement, VoidCallback onEarned) {
    // One handler for whichever advert shows: it grants the reward at most once.
    std::function<void()> reward = OncePerShowing([onEarned, placement] {
        onEarned.Invoke();
        AnalyticsMan::LogEvent("rewarded_ad_earned", "placement", placement);
    });
    GoogleMobileAdsController* c = Controller();
    // The same wrapped reward goes to each kind in turn, and the first one that shows ends the
    // search. A missing controller or advert component counts as not shown and lets the next kind
    // try.
    if (c && c->RewardedAd && c->RewardedAd->ShowAd(reward)) {
        AnalyticsMan::LogEvent("rewarded_ad_show", "placement", placement);
        return true;
    }
    if (c && c->RewardedInterstitialAd && c->RewardedInterstitialAd->ShowAd(reward)) return true;
    // The interstitial's event carries the fixed placement "rewarded", while the earned event
    // still carries the caller's placement.
    if (ShowInterstitial("", false, "rewarded")) {
        reward();  // granted as soon as the interstitial shows
        return true;
    }
    return false;
}

bool AdsHelper::ShowRewardedByOrder(const std::string& placement, VoidCallback onEarned) {
    return ShowRewarded("", placement, std::move(onEarned));
}

bool AdsHelper::ShowRewardedByOrder(VoidCallback onEarned) {
    return ShowRewardedByOrder("none", std::move(onEarned));
}

bool AdsHelper::ShowInterstitialRewarded(const std::string& placement, VoidCallback onEarned) {
    GoogleMobileAdsController* c = Controller();
    // The checks run left to right, so onEarned is handed over only when there is a controller to
    // take it. There is no fallback here: a refusal returns false and logs no event.
    if (!c || !c->RewardedInterstitialAd || !c->RewardedInterstitialAd->ShowAd(std::move(onEarned))) return false;
    AnalyticsMan::LogEvent("rewarded_interstitial_ad_show", "placement", placement);
    return true;
}

}  // namespace XQ::Ads
