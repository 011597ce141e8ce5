#pragma once
// Whether the phone can reach the internet. A persistent singleton that checks when it is
// created and then every AutoCheckInterval seconds: no reachable network means offline;
// otherwise it pings the next of its addresses (through engine::Network, so tests script it).
// Changes of state are announced once each, on the main thread, through OnInternetStateChange.
//
//   auto task = XQ::Common::InternetChecker::Instance()->CheckConnectivity();
//   co_await task;                 // task.Result(): connected?
//   engine::Subscription s(XQ::Common::InternetChecker::OnInternetStateChange, [](bool on) { ... });
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Registry.h"
#include "engine/http/Ping.h"
#include "game/Common/DataTypes/Callbacks.h"
#include "game/Common/Util/AsyncTask.h"
#include "game/Common/Util/DebugLogger.h"
#include "game/Common/Util/Singleton.h"

namespace XQ::Common {

class InternetChecker : public Singleton<InternetChecker> {
public:
    ENGINE_COMPONENT(InternetChecker)

    static inline BooleanCallback OnInternetStateChange;
    static bool IsConnected() { return isConnected_; }
    static bool IsCheckingForInternet() { return isChecking_; }

    // Twelve public DNS resolvers unless the settings resource names others.
    std::vector<std::string> PingAddresses = DefaultPingAddresses();
    float ConnectionTimeout = 5.0f;
    DebugLogger::LoggingLevel LoggingLevel = DebugLogger::LoggingLevel::ErrorsOnly;
    bool AutoCheckForConnectChanges = true;
    float AutoCheckInterval = 40.0f;
    // Round trip of the last check in milliseconds; -1 when it found no network or no answer.
    int Latency = -1;

    static std::vector<std::string> DefaultPingAddresses();

    // Sets up and starts checking; nothing once initialised (or without addresses).
    void Init();
    // One check, or joins the running one; completes with the connection state. Completes
    // faulted when the check failed by an exception (the checker stays usable).
    AsyncTask<bool> CheckConnectivity();

    bool isInitialized() const { return isInitialized_; }
    int pingAddressIndex() const { return pingAddressIndex_; }

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    // Clears the static state (also run by the engine reset).
    static void ResetStatics();

private:
    engine::Coroutine PeriodicChecks();
    engine::Coroutine RunCheck(AsyncTask<bool> task);
    engine::Coroutine JoinRunning(AsyncTask<bool> task);
    void Announce(int state);

    static inline bool isConnected_ = false;
    static inline bool isChecking_ = false;

    std::unique_ptr<engine::Ping> ping;
    int pingAddressIndex_ = 0;
    float pingStartTime = 0.0f;
    bool isInitialized_ = false;
    int lastCheck = -1;
    engine::EventToken ownHandler = 0;
    DebugLogger debugLogger{"[InternetChecker]:", DebugLogger::LoggingLevel::ErrorsOnly, true};
};

}  // namespace XQ::Common
