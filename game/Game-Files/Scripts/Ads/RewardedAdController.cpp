/*
 * Shows the held rewarded advert and passes its reward to the caller's callback, or refuses and
 * starts a load for a later attempt.
 */
#include "game/Game-Files/Scripts/Ads/RewardedAdController.h"

#include "engine/core/Log.h"
#include "game/Game-Files/Scripts/Ads/RewardOnce.h"

namespace {
// The null entry holds the place of the failed-to-open text; removing it would shift the last
// text.
const FullScreenAdTexts kTexts{
    "Loading rewarded ad.",
    "Destroying rewarded ad.",
    "Rewarded ad loaded with response : ",
    "Rewarded ad failed to load an ad with error : ",
    "Unexpected error: Rewarded load event fired with null ad and null error.",
    "Rewarded ad paid {0} {1}.",
    "Rewarded ad recorded an impression.",
    "Rewarded ad was clicked.",
    "Rewarded ad full screen content opened.",
    "Rewarded ad full screen content closed.",
    nullptr,
    "Rewarded ad is not ready yet.",
};
}  // namespace

RewardedAdController::RewardedAdController() : FullScreenAdController(kTexts) {}

bool RewardedAdController::ShowAd(XQ::VoidCallback onEarned) {
    if (Showable()) {
        Log("Showing rewarded ad.");
        // Each call makes a new wrapper with its own flag: two reports for one showing pay once,
        // and the next showing can pay again.
        ad_->Show(XQ::Ads::OncePerShowing([onEarned](engine::ads::Reward reward) {
            onEarned.Invoke();
            engine::Log::Info("Rewarded ad granted a reward: " + XQ::Ads::RewardAmountText(reward.amount) + " " + reward.type);
        }));
        return true;
    }
    RefuseShow();
    LoadAd();
    return false;
}
