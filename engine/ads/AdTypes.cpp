/*
 * Builds the readable text for advert formats, errors and response information, with the load
 * error's line made from the other two.
 */
#include "engine/ads/AdTypes.h"

namespace engine::ads {

// Returns string literals, so the caller has nothing to free. A value outside the enum gives
// "Unknown".
const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::AppOpen:
            return "AppOpen";
        case AdFormat::Interstitial:
            return "Interstitial";
        case AdFormat::Rewarded:
            return "Rewarded";
        case AdFormat::RewardedInterstitial:
            return "RewardedInterstitial";
        case AdFormat::Banner:
            return "Banner";
    }
    return "Unknown";
}

std::string AdError::ToString() const {
    return "Code: " + std::to_string(code) + ", Message: " + message + ", Domain: " + domain;
}

std::string ResponseInfo::ToString() const {
    return "{ \"Response ID\": \"" + responseId + "\", \"Mediation Adapter Class Name\": \"" +
           mediationAdapterClassName + "\", \"Ad Unit ID\": \"" + adUnitId + "\" }";
}

// The AdError:: prefix is needed: without it this function would call itself without end.
std::string LoadAdError::ToString() const {
    return AdError::ToString() + ", Response Info: " + responseInfo.ToString();
}

}  // namespace engine::ads
