/*
 * Decides whether the device is online by pinging one address per check and keeping the answer in
 * static state shared with callers. Awake loads the settings, OnEnable runs Init, and Init starts
 * either the periodic loop or a single check. CheckConnectivity hands out a task that RunCheck
 * completes, or JoinRunning when a check is already under way; the static isChecking_ flag decides
 * which. A ping without an answer starts the next check at once with the following address, so
 * checks follow one another until an address answers, the network is unreachable or a check
 * throws.
 */
#include "game/Common/Util/InternetChecker.h"

#include <exception>

#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/http/Network.h"
#include "game/Common/Util/InternetCheckerSettings.h"

namespace XQ::Common {

namespace {
const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}

void AddReset() {
    static bool added = false;
    if (added) return;
    added = true;
    engine::PlayerLoop::AddResetHook([] { InternetChecker::ResetStatics(); });
}
}  // namespace

std::vector<std::string> InternetChecker::DefaultPingAddresses() {
    return {"1.1.1.1",      "8.8.8.8",      "9.9.9.9",         "208.67.222.222",
            "1.0.0.1",      "8.8.4.4",      "149.112.112.112", "208.67.220.220",
            "94.140.14.14", "94.140.15.15", "185.228.168.9",   "76.76.2.0"};
}

void InternetChecker::ResetStatics() {
    OnInternetStateChange.Clear();
    isConnected_ = false;
    isChecking_ = false;
}

void InternetChecker::Awake() {
    AddReset();
    // The base runs first because IsInstance depends on its registration; a surplus copy then
    // leaves without reading settings, and OnEnable keeps it from starting checks.
    Singleton::Awake();
    if (!IsInstance()) return;
    if (auto settings = engine::Resources::Load<InternetCheckerSettings>("InternetCheckerSettings")) {
        // An empty list in the resource keeps the built-in addresses, while the other three values
        // are taken as they are.
        if (!settings->PingAddresses.empty()) PingAddresses = settings->PingAddresses;
        ConnectionTimeout = settings->ConnectionTimeout;
        AutoCheckForConnectChanges = settings->AutoCheckForConnectChanges;
        AutoCheckInterval = settings->AutoCheckInterval;
    }
}

void InternetChecker::OnEnable() {
    // Still at creation (its routines can only start once the component is enabled).
    if (IsInstance() && !isInitialized_) Init();
}

void InternetChecker::OnDestroy() {
    // The event is static and outlives this component, and the handler captures this, so it has to
    // be removed here.
    if (ownHandler) OnInternetStateChange.Remove(ownHandler);
    ownHandler = 0;
    ping.reset();
    // The flag is shared: left set by a check that died with its component, it would turn later
    // checks into joins that never end. A surplus copy must not clear it under the registered
    // one's check.
    if (IsInstance()) isChecking_ = false;
    Singleton::OnDestroy();
}

void InternetChecker::Init() {
    if (isInitialized_) return;
    debugLogger.LogLevel = LoggingLevel;
    debugLogger.Log(":Init()");
    // Returns with isInitialized_ still false, so a later CheckConnectivity tries Init again once
    // addresses were added.
    if (PingAddresses.empty()) {
        debugLogger.LogError(
            "<color=red> Fetal:</color> You need to add at least one address to use in connectivity checks!");
        return;
    }
    ownHandler = OnInternetStateChange.Add([this](bool connected) {
        debugLogger.Log(std::string("OnInternetStateChange => new state: ") +
                        (connected ? "Connected" : "Disconnected"));
        isConnected_ = connected;
    });
    // Marked before the first check: the check calls Init when it finds the checker
    // uninitialised, which would otherwise start checks without end.
    isInitialized_ = true;
    if (AutoCheckForConnectChanges)
        StartCoroutine(PeriodicChecks());
    else
        CheckConnectivity();
}

engine::Coroutine InternetChecker::PeriodicChecks() {
    for (;;) {
        CheckConnectivity();
        // Zero or a negative interval falls back to 40 seconds instead of checking without pause.
        // Real time is used, so a changed time scale does not affect the wait.
        co_await engine::WaitForSecondsRealtime{AutoCheckInterval > 0.0f ? AutoCheckInterval : 40.0f};
    }
}

AsyncTask<bool> InternetChecker::CheckConnectivity() {
    AsyncTask<bool> task = AsyncTask<bool>::Pending();
    // Init starts a check of its own, so the call that triggers it can end up joining that check.
    if (!isInitialized_) Init();
    debugLogger.Log(":CheckConnectivity()");
    if (!isInitialized_ || PingAddresses.empty()) {
        task.SetResult(false);  // nothing to ping
        return task;
    }
    // RunCheck only increments the index; it wraps here. With twelve addresses, 12 becomes 0, and
    // a list shortened at run time is covered too.
    if (pingAddressIndex_ >= static_cast<int>(PingAddresses.size())) pingAddressIndex_ = 0;
    if (isChecking_) {
        debugLogger.Log("Check is already in-progress.. waiting for it to finish!");
        StartCoroutine(JoinRunning(task));
        return task;
    }
    isChecking_ = true;  // set now, so a caller in the same frame joins this check
    StartCoroutine(RunCheck(task));
    return task;
}

// Completes with the last known state, so a joiner gets a value even when the joined check
// faulted.
engine::Coroutine InternetChecker::JoinRunning(AsyncTask<bool> task) {
    co_await engine::WaitWhile{[] { return isChecking_; }};
    task.SetResult(isConnected_);
}

// lastCheck starts at -1, so the first result is announced whatever it is; results 1, 1, 0 then
// give two announcements.
void InternetChecker::Announce(int state) {
    if (lastCheck == state) return;
    lastCheck = state;
    // Raised with the state of the moment the action runs, on the dispatcher's next run.
    engine::MainThread::Post([] { OnInternetStateChange.Invoke(isConnected_); });
}

engine::Coroutine InternetChecker::RunCheck(AsyncTask<bool> task) {
    std::string failure;
    bool connected = false;
    bool pinged = false;
    try {
        const std::string address = PingAddresses[static_cast<size_t>(pingAddressIndex_)];
        debugLogger.Log("Starting check using => [" + std::to_string(pingAddressIndex_) + "]:" + address);
        if (engine::Network::reachability() == engine::NetworkReachability::NotReachable) {
            if (lastCheck != 0) {
                lastCheck = 0;
                engine::MainThread::Post([] { OnInternetStateChange.Invoke(false); });
            }
            Latency = -1;
            // Written here too, so callers joining this check do not read the old state.
            isConnected_ = false;
            debugLogger.Log("Internet is not available");
        } else {
            pinged = true;
            debugLogger.Log("Ping...");
            ping = std::make_unique<engine::Ping>(address);
            // Advanced before the outcome is known, so the next check uses another address after
            // success as well as failure.
            ++pingAddressIndex_;
            pingStartTime = engine::Time::unscaledTime();
            bool timeOut = false;
            // At least one frame per check, so a ping that ends at once cannot chain checks
            // within one frame.
            for (;;) {
                co_await engine::NextFrame{};
                if (ping->isDone()) break;
                if (engine::Time::unscaledTime() - pingStartTime > ConnectionTimeout) {
                    timeOut = true;
                    break;
                }
            }
            debugLogger.Log(std::string("Ping result -> timeOut: ") + TrueFalse(timeOut) + ", ping.isDone: " +
                            TrueFalse(ping->isDone()) + ", ping.time: " + std::to_string(ping->time()) + ".");
            // A finished ping counts only with a time above zero; one that ended with 0 or -1 is
            // treated as no answer.
            connected = !timeOut && ping->isDone() && ping->time() > 0;
            isConnected_ = connected;
            Latency = ping->time();
            debugLogger.Log(std::string("Result -> ") + (connected ? "Connected" : "Disconnected") +
                            ", Latency: " + std::to_string(Latency) + ".");
            Announce(connected ? 1 : 0);
        }
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown failure";
    }
    // Success and exception both pass here. The flag must drop before the retry below, which would
    // otherwise join the check that is just ending.
    ping.reset();
    isChecking_ = false;
    if (!failure.empty()) {
        debugLogger.LogError("Check failed: " + failure);
        task.SetError(failure);
        co_return;
    }
    if (pinged && !connected) {
        // The retry sets isChecking_ again before any joiner can see it cleared, so joiners wait
        // for the whole chain, while this task already reports false for its single address.
        CheckConnectivity();  // the next address, at once; not awaited
        task.SetResult(false);
        co_return;
    }
    task.SetResult(connected);
}

}  // namespace XQ::Common
