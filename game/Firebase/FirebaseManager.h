#pragma once
// Starts the hosted backend's client once per run: when created it asks the client to check
// its dependencies and exposes the outcome as IsReady. The analytics facade sends to the hosted
// analytics only while IsReady holds; the sign-in client waits for it.
//
//   if (auto* fm = XQ::Firebase::FirebaseManager::Instance(); fm && fm->IsReady()) ...
//
// The check completes on a worker thread while the main thread reads the two flags, so both
// are atomics: the status is stored before the checking flag is cleared (release), and
// IsReady reads the flag before the status (acquire).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/backend/Backend.h"
#include "game/Common/Util/DebugLogger.h"
#include "game/Common/Util/Singleton.h"

namespace XQ::Firebase {

class FirebaseManager : public Common::Singleton<FirebaseManager> {
    ENGINE_COMPONENT(FirebaseManager)
public:
    static Common::DebugLogger DebugLogger;

    // The value before any check has completed: unavailable for another reason.
    static constexpr int32_t kStatusBeforeCheck = 7;

    // The asynchronous check and repair of the client's dependencies; `done` may run on any
    // thread. The default asks the game's backend client.
    using DependencyCheck = std::function<void(std::function<void(const engine::backend::DependencyResult&)> done)>;
    static void SetDependencyCheck(DependencyCheck check);

    bool IsInitialized() const { return isInitialized_; }
    bool IsReady() const;
    bool isCheckingDependency() const { return flags_->isCheckingDependency.load(std::memory_order_acquire); }
    int32_t dependencyStatus() const { return flags_->dependencyStatus.load(std::memory_order_acquire); }

    // Finishes start-up; safe to call any number of times.
    void Init();

    void Awake() override;

    // Back to the default check (also run by the engine reset).
    static void ResetStatics();

private:
    // Shared with the check's completion, which may finish after this component is gone.
    struct Flags {
        std::atomic<bool> isCheckingDependency{false};
        std::atomic<int32_t> dependencyStatus{kStatusBeforeCheck};
    };

    bool isInitialized_ = false;
    bool isInitializing_ = false;
    std::shared_ptr<Flags> flags_ = std::make_shared<Flags>();
};

}  // namespace XQ::Firebase
