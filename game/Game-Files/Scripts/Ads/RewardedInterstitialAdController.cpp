/*
 * Shows the held rewarded interstitial with a reward handler limited to one payment, or refuses
 * and asks for another advert.
 */
#include "game/Game-Files/Scripts/Ads/RewardedInterstitialAdController.h"

#include "engine/core/Log.h"
#include "game/Game-Files/Scripts/Ads/RewardOnce.h"

namespace {
// Matched by position, like the other advert tables, but with a failed-to-open text where the
// rewarded one has null.
const FullScreenAdTexts kTexts{
    "Loading rewarded interstitial ad.",
    "Destroying rewarded interstitial ad.",
    "Rewarded interstitial ad loaded with response : ",
    "Rewarded interstitial ad failed to load an ad with error : ",
    "Unexpected error: Rewarded interstitial load event fired with null ad and null error.",
    "Rewarded interstitial ad paid {0} {1}.",
    "Rewarded interstitial ad recorded an impression.",
    "Rewarded interstitial ad was clicked.",
    "Rewarded interstitial ad full screen content opened.",
    "Rewarded interstitial ad full screen content closed.",
    "Rewarded interstitial ad failed to open full screen content with error : ",
    "Rewarded interstitial ad is not ready yet.",
};
}  // namespace

RewardedInterstitialAdController::RewardedInterstitialAdController() : FullScreenAdController(kTexts) {}

bool RewardedInterstitialAdController::ShowAd(XQ::VoidCallback onEarned) {
    if (Showable()) {
        // onEarned is captured by value because the reward can arrive after ShowAd has returned.
        ad_->Show(XQ::Ads::OncePerShowing([onEarned](engine::ads::Reward reward) {
            engine::Log::Info("Rewarded interstitial ad rewarded : " + XQ::Ads::RewardAmountText(reward.amount));
            onEarned.Invoke();
        }));
        return true;
    }
    // On this path onEarned is dropped without being run; the load below serves a later call,
    // which must pass its callback again.
    RefuseShow();
    LoadAd();
    return false;
}
