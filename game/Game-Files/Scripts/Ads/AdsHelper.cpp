#include "game/Game-Files/Scripts/Ads/AdsHelper.h"

#include "engine/core/PlayerLoop.h"

namespace {
struct Answers {
    std::function<bool(const std::string&)> interstitial;
    std::function<bool(const std::string&)> appOpen;
};
Answers& A() {
    static Answers answers;
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { answers = {}; });
        return true;
    }();
    (void)hooked;
    return answers;
}
}  // namespace

bool AdsHelper::ShowInterstitialByOrder(bool, const std::string& placement) {
    return A().interstitial ? A().interstitial(placement) : false;
}

bool AdsHelper::ShowAppOpen(const std::string& placement) { return A().appOpen ? A().appOpen(placement) : false; }

void AdsHelper::SetAnswers(std::function<bool(const std::string&)> interstitial,
                           std::function<bool(const std::string&)> appOpen) {
    A().interstitial = std::move(interstitial);
    A().appOpen = std::move(appOpen);
}

void AdsHelper::ResetStatics() { A() = {}; }
