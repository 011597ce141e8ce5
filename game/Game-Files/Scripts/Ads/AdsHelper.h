#pragma once
// The one door to adverts for the rest of the game. The advert controllers are not in the
// game yet: nothing is shown and every request answers false. Tests may answer for them.
#include <functional>
#include <string>

class AdsHelper {
public:
    // Whether an interstitial was shown.
    static bool ShowInterstitialByOrder(bool showEveryNTimes, const std::string& placement);
    // Whether an app-open advert was shown.
    static bool ShowAppOpen(const std::string& placement);

    // Answers in place of the advert controllers (tests); null restores "nothing shown".
    static void SetAnswers(std::function<bool(const std::string&)> interstitial,
                           std::function<bool(const std::string&)> appOpen);
    static void ResetStatics();
};
