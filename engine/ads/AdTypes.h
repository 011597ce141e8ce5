#pragma once
// Plain values the advertising SDK hands to its callers: formats, errors, paid values,
// rewards, response information and the (empty) ad request.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine::ads {

enum class AdFormat { AppOpen, Interstitial, Rewarded, RewardedInterstitial, Banner };
// "AppOpen", "Interstitial", "Rewarded", "RewardedInterstitial", "Banner".
const char* AdFormatName(AdFormat format);

// Error codes of loads and shows.
struct AdErrorCode {
    static constexpr int InternalError = 0;
    static constexpr int InvalidRequest = 1;
    static constexpr int NetworkError = 2;
    static constexpr int NoFill = 3;
    // Show failures.
    static constexpr int AdAlreadyUsed = 10;
    static constexpr int AdNotReady = 11;
    static constexpr int AnotherAdShowing = 12;
    static constexpr int AdDestroyed = 13;
};

inline constexpr const char* kAdErrorDomain = "engine.ads";

struct AdError {
    int code = AdErrorCode::InternalError;
    std::string message;
    std::string domain = kAdErrorDomain;

    // "Code: 3, Message: No fill., Domain: engine.ads"
    std::string ToString() const;
};

// Where an advert came from. The house adapter serves every stand-in advert.
struct ResponseInfo {
    std::string responseId;
    std::string mediationAdapterClassName;
    std::string adUnitId;

    std::string ToString() const;
};

struct LoadAdError : AdError {
    ResponseInfo responseInfo;

    // The error line followed by its response information.
    std::string ToString() const;
};

enum class AdValuePrecision { Unknown, Estimated, PublisherProvided, Precise };

// Revenue of one paid event, in millionths of the currency unit.
struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode;
    AdValuePrecision precision = AdValuePrecision::Estimated;
};

struct Reward {
    double amount = 0.0;
    std::string type;
};

// The request a load sends. The stand-in reads nothing from it; callers pass an empty one.
struct AdRequest {
    std::vector<std::string> keywords;
    std::map<std::string, std::string> extras;
};

}  // namespace engine::ads
