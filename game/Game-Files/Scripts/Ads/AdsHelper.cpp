#include "game/Game-Files/Scripts/Ads/AdsHelper.h"

#include "game/Common/Util/PerRun.h"

namespace {
struct Answers {
    std::function<bool(const std::string&)> interstitial;
    std::function<bool(const std::string&)> appOpen;
};
Answers& A() {
    static XQ::Common::PerRun<Answers> answers;
    return answers.get();
}
}  // namespace

bool AdsHelper::ShowInterstitialByOrder(bool, const std::string& placement) {
    return A().interstitial ? A().interstitial(placement) : false;
}

bool AdsHelper::ShowAppOpen(const std::string& placement) {
    return A().appOpen ? A().appOpen(placement) : false;
}

void AdsHelper::SetAnswers(std::function<bool(const std::string&)> interstitial,
                           std::function<bool(const std::string&)> appOpen) {
    A().interstitial = std::move(interstitial);
    A().appOpen = std::move(appOpen);
}

void AdsHelper::ResetStatics() {
    A() = {};
}
