/*
 * Gives the shared full-screen advert base its interstitial log texts and shows the held advert on
 * request; a refused show is only reported to the caller.
 */
#include "game/Game-Files/Scripts/Ads/InterstitialAdController.h"

namespace {
// Entries are matched by position, so their order must not change.
const FullScreenAdTexts kTexts{
    "Loading interstitial ad.",
    "Destroying interstitial ad.",
    "Interstitial ad loaded with response : ",
    "Interstitial ad failed to load an ad with error : ",
    "Unexpected error: Interstitial load event fired with null ad and null error.",
    "Interstitial ad paid {0} {1}.",
    "Interstitial ad recorded an impression.",
    "Interstitial ad was clicked.",
    "Interstitial ad full screen content opened.",
    "Interstitial ad full screen content closed.",
    "Interstitial ad failed to open full screen content with error : ",
    "Interstitial ad is not ready yet.",
};
}  // namespace

InterstitialAdController::InterstitialAdController() : FullScreenAdController(kTexts) {}

bool InterstitialAdController::ShowAd() {
    // This test must pass before ad_ is used.
    if (Showable()) {
        Log("Showing interstitial ad.");
        ad_->Show();
        return true;
    }
    RefuseShow();
    return false;
}
