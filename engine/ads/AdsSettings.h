#pragma once
// How the stand-in SDK behaves: fill rate and load latency per kind of advert, forced failures,
// the house advert's timings, reward and paid value, start-up and consent behaviour. Read from
// content/ads/AdsSettings.json on first use; tests change it through Edit() or Set().
//
//   engine::ads::AdsSettings::Edit().rewarded.fillRate = 0;   // every rewarded load: no fill
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ads/AdTypes.h"
#include "engine/core/Reflection.h"

namespace engine::ads {

struct AdKindSettings {
    float fillRate = 1.0f;     // chance that a load is filled (0..1)
    float loadLatency = 0.5f;  // seconds of engine time (unscaled) before a load answers
    // Forced load failure: a code of 0 or more fails loads with this code and message, the first
    // `forcedErrorCount` of them (negative: every one). Negative: no forced failure.
    int forcedErrorCode = -1;
    std::string forcedErrorMessage;
    int forcedErrorCount = -1;
    // A load that answers with neither an advert nor an error (a misbehaving network).
    bool nullResponse = false;
    // Every show fails to open with this message when set.
    std::string forcedShowError;
    // House advert: the countdown's length, and when the close button works (seconds after
    // the show; a rewarded advert closed before the countdown ends earns nothing).
    float duration = 5.0f;
    float closeableAfter = 0.0f;
    double rewardAmount = 1.0;
    std::string rewardType = "reward";
    int64_t paidValueMicros = 1000;
    std::string currencyCode = "USD";
    std::string title = "House advert";

    ENGINE_FIELDS(fillRate, loadLatency, forcedErrorCode, forcedErrorMessage, forcedErrorCount, nullResponse,
                  forcedShowError, duration, closeableAfter, rewardAmount, rewardType, paidValueMicros,
                  currencyCode, title)
};

struct AdapterSettings {
    std::string name = "HouseAdapter";
    bool ready = true;
    std::string description = "Ready";
    int latencyMillis = 0;

    ENGINE_FIELDS(name, ready, description, latencyMillis)
};

struct ConsentSettings {
    // Where the stand-in device is: "EEA", "RegulatedUSState" (both need consent), "NotEEA", "Other".
    std::string geography = "EEA";
    // The stand-in device's hashed id, and whether it counts as a test device without being
    // listed (debug geography is honoured only on test devices).
    std::string deviceHashedId = "TEST-DEVICE-HASHED-ID";
    bool isTestDevice = true;
    float updateLatency = 0.2f;
    float formLoadLatency = 0.2f;
    int updateErrorCode = 0;
    std::string updateErrorMessage;
    int formLoadErrorCode = 0;
    std::string formLoadErrorMessage;
    // Keep the user's answer in local storage across runs.
    bool persist = true;

    ENGINE_FIELDS(geography, deviceHashedId, isTestDevice, updateLatency, formLoadLatency, updateErrorCode,
                  updateErrorMessage, formLoadErrorCode, formLoadErrorMessage, persist)
};

struct AdsSettings {
    float initLatency = 0.3f;
    bool initFails = false;  // start-up answers with no status
    std::vector<AdapterSettings> adapters{AdapterSettings{}};
    uint32_t seed = 1;  // fill-rate draws
    // Headless runs: full-screen adverts close and consent forms answer "consent" by themselves
    // this many seconds after their countdown ends (or after they open); negative waits for the user.
    float autoDismissSeconds = -1.0f;
    std::string badge = "Test Ad";

    AdKindSettings appOpen = Kind(0.5f, 3.0f, 0.0f, 0.0, "House app-open advert");
    AdKindSettings interstitial = Kind(0.5f, 5.0f, 5.0f, 0.0, "House interstitial");
    AdKindSettings rewarded = Kind(0.5f, 15.0f, 0.0f, 10.0, "House rewarded advert");
    AdKindSettings rewardedInterstitial = Kind(0.5f, 10.0f, 0.0f, 5.0, "House rewarded interstitial");
    AdKindSettings banner = Kind(0.3f, 0.0f, 0.0f, 0.0, "House banner");
    ConsentSettings consent;

    ENGINE_FIELDS(initLatency, initFails, adapters, seed, autoDismissSeconds, badge, appOpen, interstitial,
                  rewarded, rewardedInterstitial, banner, consent)

    static AdKindSettings Kind(float loadLatency, float duration, float closeableAfter, double reward,
                               const char* title) {
        AdKindSettings k;
        k.loadLatency = loadLatency;
        k.duration = duration;
        k.closeableAfter = closeableAfter;
        k.rewardAmount = reward;
        if (reward > 0.0) k.rewardType = "coins";
        k.title = title;
        return k;
    }

    AdKindSettings& kind(AdFormat format);
    const AdKindSettings& kind(AdFormat format) const;

    // The settings in use: content/ads/AdsSettings.json on first use (defaults, with one warning,
    // when it is missing or malformed).
    static const AdsSettings& Current();
    static AdsSettings& Edit();
    static void Set(const AdsSettings& settings);
    // Back to the file (also done by the engine reset).
    static void Reload();
};

}  // namespace engine::ads
