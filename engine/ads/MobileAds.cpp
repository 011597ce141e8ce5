/*
 * Keeps the SDK's start-up state and global options in one State, reached through S(). Initialize
 * collects callbacks while start-up is pending, then a delayed step either stores the adapter
 * statuses or returns to NotStarted, and Answer raises the result to each waiting caller. The
 * choice of where events are raised lives in AdsRuntime instead, so the reset hook here does not
 * touch it.
 */
#include "engine/ads/MobileAds.h"

#include <vector>

#include "engine/ads/AdsRuntime.h"
#include "engine/ads/AdsSettings.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"

namespace engine::ads {
namespace {

enum class InitState { NotStarted, Starting, Started };

struct State {
    InitState init = InitState::NotStarted;
    std::optional<InitializationStatus> status;
    std::vector<MobileAds::InitCallback> waiting;
    bool pauseDuringFullScreen = false;
    RequestConfiguration configuration;
};

// The static initialiser registers the reset hook once, on first use. The hook assigns a fresh
// State in place, so references to it stay valid but their contents return to defaults, waiting
// callbacks included.
State& S() {
    static State s;
    static bool hooked = [] {
        PlayerLoop::AddResetHook([] { S() = State{}; });
        return true;
    }();
    (void)hooked;
    return s;
}

InitializationStatus MakeStatus() {
    InitializationStatus status;
    for (const AdapterSettings& a : AdsSettings::Current().adapters) {
        AdapterStatus st;
        st.initializationState = a.ready ? AdapterState::Ready : AdapterState::NotReady;
        st.description = a.description;
        st.latencyMillis = a.latencyMillis;
        // Assignment by name means that of two adapters with the same name, the later one wins.
        status.adapterStatusMap[a.name] = st;
    }
    return status;
}

void Answer(std::vector<MobileAds::InitCallback> callbacks, std::optional<InitializationStatus> status) {
    for (auto& cb : callbacks) {
        if (!cb) continue;
        AdsRuntime::Get().Raise([cb, status] { cb(status); });
    }
}

}  // namespace

const char* AdapterStateName(AdapterState state) {
    return state == AdapterState::Ready ? "Ready" : "NotReady";
}

const AdapterStatus* InitializationStatus::getAdapterStatusForClassName(const std::string& className) const {
    auto it = adapterStatusMap.find(className);
    return it == adapterStatusMap.end() ? nullptr : &it->second;
}

void MobileAds::Initialize(InitCallback onComplete) {
    AdsRuntime& rt = AdsRuntime::Get();
    State& s = S();
    if (s.init == InitState::Started) {
        // Copied now, so a reset before the delayed answer does not change what this caller gets.
        auto status = s.status;
        rt.After(0.0, [onComplete, status] { Answer({onComplete}, status); });
        return;
    }
    // Queued before the Starting check, so callers who arrive during start-up are answered
    // together with the first.
    s.waiting.push_back(std::move(onComplete));
    if (s.init == InitState::Starting) return;
    s.init = InitState::Starting;
    Log::Info("[Ads] Starting the advertising SDK.");
    rt.After(AdsSettings::Current().initLatency, [] {
        State& st = S();
        // Taken out of the state before anyone is answered: a callback that calls Initialize again
        // after a failure joins a new list, not the one being walked.
        auto callbacks = std::move(st.waiting);
        st.waiting.clear();
        if (AdsSettings::Current().initFails) {
            // Back to NotStarted before the callbacks run, so a retry made inside one begins a new
            // start-up.
            st.init = InitState::NotStarted;
            Log::Warning("[Ads] Start-up failed (forced by the advert settings).");
            Answer(std::move(callbacks), std::nullopt);
            return;
        }
        st.init = InitState::Started;
        st.status = MakeStatus();
        Log::Info("[Ads] Advertising SDK started.");
        Answer(std::move(callbacks), st.status);
    });
}

bool MobileAds::isInitialized() {
    return S().init == InitState::Started;
}

void MobileAds::set_raiseAdEventsOnMainThread(bool on) {
    AdsRuntime::Get().raiseOnMainThread = on;
}

bool MobileAds::raiseAdEventsOnMainThread() {
    return AdsRuntime::Get().raiseOnMainThread;
}

void MobileAds::set_pauseAppDuringFullScreenAd(bool on) {
    S().pauseDuringFullScreen = on;
}

bool MobileAds::pauseAppDuringFullScreenAd() {
    return S().pauseDuringFullScreen;
}

void MobileAds::SetRequestConfiguration(const RequestConfiguration& configuration) {
    S().configuration = configuration;
}

const RequestConfiguration& MobileAds::requestConfiguration() {
    return S().configuration;
}

void MobileAds::OpenAdInspector(std::function<void(std::optional<AdError>)> onClosed) {
    AdsRuntime& rt = AdsRuntime::Get();
    // Start-up is checked inside the delayed step, not at the call, so an SDK that finishes
    // starting in between still counts as started.
    rt.After(0.0, [onClosed] {
        if (!MobileAds::isInitialized()) {
            AdError e;
            e.code = AdErrorCode::InternalError;
            e.message = "The ad inspector needs the SDK to be started.";
            if (onClosed) AdsRuntime::Get().Raise([onClosed, e] { onClosed(e); });
            return;
        }
        Log::Info("[Ads] Ad inspector: " + std::to_string(AdsRuntime::Get().banners().size()) +
                  " banner(s); every advert is a house test advert.");
        if (onClosed) AdsRuntime::Get().Raise([onClosed] { onClosed(std::nullopt); });
    });
}

}  // namespace engine::ads
