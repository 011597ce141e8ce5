/*
 * Shows the held app-open advert each time the app returns to the foreground, as long as it is not
 * too old. Awake subscribes to the app state and OnDestroy unsubscribes. The base class does the
 * loading and calls AdLoaded, which stamps the expiry that ShowAd checks, and AdClosed, which
 * starts the next load. The clock behind the expiry is shared by all instances.
 */
#include "game/Game-Files/Scripts/Ads/AppOpenAdController.h"

#include "engine/ads/AppStateEventNotifier.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"

namespace {

// The entries are matched to the fields of FullScreenAdTexts by position, so their order matters.
// The base keeps a reference to this table, not a copy, so it must outlive the controllers.
const FullScreenAdTexts kTexts{
    "Loading app open ad.",
    "Destroying app open ad.",
    "App open ad loaded with response : ",
    "App open ad failed to load an ad with error : ",
    "Unexpected error: App open ad load event fired with  null ad and null error.",
    "App open ad paid {0} {1}.",
    "App open ad recorded an impression.",
    "App open ad was clicked.",
    "App open ad full screen content opened.",
    "App open ad full screen content closed.",
    "App open ad failed to open full screen content with error : ",
    "App open ad is not ready yet.",
};

// The reset hook is added once, on the first use of the slot, so a replaced clock does not outlast
// an engine reset.
AppOpenAdController::Clock& ClockSlot() {
    static AppOpenAdController::Clock clock;
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { AppOpenAdController::SetClock(nullptr); });
        return true;
    }();
    (void)hooked;
    return clock;
}

}  // namespace

AppOpenAdController::AppOpenAdController() : FullScreenAdController(kTexts) {}

void AppOpenAdController::SetClock(Clock clock) {
    ClockSlot() = std::move(clock);
}

std::chrono::system_clock::time_point AppOpenAdController::Now() {
    return ClockSlot() ? ClockSlot()() : std::chrono::system_clock::now();
}

void AppOpenAdController::Awake() {
    // The handler holds an engine reference and tests it on each event, so an event that arrives
    // after the component is gone does nothing.
    engine::Ref<AppOpenAdController> self(this);
    appStateToken_ = engine::ads::AppStateEventNotifier::appStateChanged().Add([self](engine::ads::AppState state) {
        AppOpenAdController* c = self.get();
        if (!c) return;
        engine::Log::Info(std::string("App State changed to : ") + engine::ads::AppStateName(state));
        if (state == engine::ads::AppState::Foreground) c->ShowAd();
    });
}

void AppOpenAdController::OnDestroy() {
    engine::ads::AppStateEventNotifier::appStateChanged().Remove(appStateToken_);
    FullScreenAdController::OnDestroy();
}

bool AppOpenAdController::ShowAd() {
    // The limit itself counts as expired: an advert loaded at 10:00 can be shown until just before
    // 14:00 and is refused at 14:00. With no advert held this is false, so a refusal then starts
    // no load.
    const bool expired = ad_ && Now() >= expireTime;
    if (Showable() && !expired) {
        Log("Showing app open ad.");
        ad_->Show();
        return true;
    }
    RefuseShow();
    // Without a fresh load an expired advert would block this kind for the rest of the run.
    if (expired) LoadAd();
    return false;
}

void AppOpenAdController::AdLoaded() {
    expireTime = Now() + TIMEOUT;
}

void AppOpenAdController::AdOpened() {
    // Only the flag drops here. The advert stays held while it is on screen, and the LoadAd call
    // in AdClosed destroys it.
    IsLoaded = false;
}

void AppOpenAdController::AdClosed() {
    LoadAd();
}
