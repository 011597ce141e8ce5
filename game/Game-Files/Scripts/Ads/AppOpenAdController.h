#pragma once
// Keeps one app-open advert, valid for 4 h after it loaded, and shows it when the app comes
// back to the foreground (or when the advert facade asks).
#include <chrono>
#include <functional>

#include "engine/ads/AppOpenAd.h"
#include "engine/core/Event.h"
#include "game/Game-Files/Scripts/Ads/FullScreenAdController.h"

class AppOpenAdController : public FullScreenAdController<engine::ads::AppOpenAd> {
    ENGINE_COMPONENT(AppOpenAdController)
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr std::chrono::hours TIMEOUT{4};

    AppOpenAdController();

    // An advert may be shown only before this time (its load time + TIMEOUT).
    std::chrono::system_clock::time_point expireTime{};

    // Shows the held advert when the SDK allows it and it has not expired. An expired advert
    // is refused and a fresh one is loaded in its place.
    bool ShowAd();

    // The local time the expiry is measured in (tests step it); null: the system clock.
    static void SetClock(Clock clock);
    static std::chrono::system_clock::time_point Now();

    void Awake() override;
    void OnDestroy() override;

protected:
    void AdLoaded() override;
    void AdOpened() override;
    void AdClosed() override;
    void AdFailedToOpen() override {}

private:
    engine::EventToken appStateToken_ = 0;
};
