#pragma once
// The one door through which the game shows full-screen adverts: interstitials (optionally
// paced), app-open adverts, rewarded adverts with a fixed fallback order, and rewarded
// interstitials. Every call answers at once whether an advert was shown and logs an analytics
// event carrying the placement (the short name of the place in the game that asked). A scene
// that shows adverts holds one instance, pointing at the ads start-up component (or finding it
// when it came from an earlier scene). The start-up prefab is "ads/AdsManager".
//
//   XQ::Ads::AdsHelper::ShowInterstitialByOrder(true, "main_play");
//   XQ::Ads::AdsHelper::ShowRewardedByOrder("in_game_car_unlock", [] { UnlockCar(); });
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "game/Common/DataTypes/Callbacks.h"
#include "game/Common/Util/Instancer.h"
#include "game/Game-Files/Scripts/Ads/GoogleMobileAdsController.h"

namespace XQ::Ads {

class AdsHelper : public Common::Instancer<AdsHelper> {
    ENGINE_COMPONENT(AdsHelper)
public:
    // The pacing period of interstitials.
    static constexpr int32_t N = 3;

    engine::Ref<GoogleMobileAdsController> AdsController;
    ENGINE_FIELDS(AdsController)

    // The id is not used. Paced: only every N-th paced call tries (a call that found nothing to
    // show does not count, so the next one tries again); unpaced calls neither count nor are
    // counted.
    static bool ShowInterstitial(const std::string& id, bool showEveryNTimes, const std::string& placement);
    static bool ShowInterstitialByOrder(bool showEveryNTimes, const std::string& placement);
    // An unpaced interstitial in its place when no app-open advert is ready.
    static bool ShowAppOpen(const std::string& placement);
    // A rewarded advert, else a rewarded interstitial, else an unpaced interstitial (placement
    // "rewarded") whose reward is granted as soon as it shows. onEarned runs on the main thread,
    // once per showing; never when nothing was shown. The id is not used.
    static bool ShowRewarded(const std::string& id, const std::string& placement, VoidCallback onEarned);
    static bool ShowRewardedByOrder(const std::string& placement, VoidCallback onEarned);
    static bool ShowRewardedByOrder(VoidCallback onEarned);  // placement "none"
    static bool ShowInterstitialRewarded(const std::string& placement, VoidCallback onEarned);

    // Paced calls so far in this run (shared by every caller).
    static int32_t interstitialCallCount() { return _interstitialCallCount; }
    // Answers in place of the interstitial and app-open controllers (tests of the screens that
    // ask for adverts): each gets the placement and says whether its advert showed. Pacing,
    // fallbacks and events work as with the controllers. Null restores the controllers; the
    // engine reset does too.
    using Answer = std::function<bool(const std::string& placement)>;
    static void SetAnswers(Answer interstitial, Answer appOpen);
    static void ResetStatics();

private:
    static GoogleMobileAdsController* Controller();
    static bool InterstitialShows(const std::string& placement);
    static bool AppOpenShows(const std::string& placement);
    static inline int32_t _interstitialCallCount = 0;
};

}  // namespace XQ::Ads
