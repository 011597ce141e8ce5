#pragma once
// The advertising SDK's global entry: start-up, request configuration, where events are raised,
// and the ad inspector. Everything here is for the main thread.
//
//   engine::ads::MobileAds::set_raiseAdEventsOnMainThread(true);
//   engine::ads::MobileAds::Initialize([](std::optional<engine::ads::InitializationStatus> status) { ... });
#include <functional>
#include <optional>

#include "engine/ads/AdTypes.h"
#include "engine/ads/InitializationStatus.h"
#include "engine/ads/RequestConfiguration.h"

namespace engine::ads {

class MobileAds {
public:
    using InitCallback = std::function<void(std::optional<InitializationStatus>)>;

    // Starts the SDK; the completion gets the adapters' states, or none when start-up failed (a
    // later call tries again). Calls while starting share the one start-up; calls after it
    // completed answer at the next SDK step.
    static void Initialize(InitCallback onComplete);
    static bool isInitialized();

    // Raise every advert event and completion on the main thread (posted to the start of the next
    // frame). Off by default: events are then raised from inside the SDK's own step or the call
    // that caused them.
    static void set_raiseAdEventsOnMainThread(bool on);
    static bool raiseAdEventsOnMainThread();

    // Pause the app while a full-screen advert shows. Honoured on iPhone only; recorded elsewhere.
    static void set_pauseAppDuringFullScreenAd(bool on);
    static bool pauseAppDuringFullScreenAd();

    static void SetRequestConfiguration(const RequestConfiguration& configuration);
    static const RequestConfiguration& requestConfiguration();

    // Opens the ad inspector; the completion gets an error when it could not open. The stand-in
    // logs the adverts held and closes at once.
    static void OpenAdInspector(std::function<void(std::optional<AdError>)> onClosed);
};

}  // namespace engine::ads
