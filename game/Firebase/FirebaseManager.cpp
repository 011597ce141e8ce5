/*
 * Starts a dependency check when the singleton awakes and publishes its outcome through two shared
 * atomics. The completion stores the status, clears the checking flag and then posts Init to the
 * main thread, where start-up is finished. IsReady depends on the atomics alone, so it can turn
 * true before Init has run.
 */
#include "game/Firebase/FirebaseManager.h"

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Registry.h"

namespace XQ::Firebase {

using engine::backend::DependencyResult;
using engine::backend::DependencyStatus;

Common::DebugLogger FirebaseManager::DebugLogger("", Common::DebugLogger::LoggingLevel::ErrorsOnly, true);

namespace {

FirebaseManager::DependencyCheck& Check() {
    static FirebaseManager::DependencyCheck check;
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { FirebaseManager::ResetStatics(); });
        return true;
    }();
    (void)hooked;
    return check;
}
// Registers the reset hook at program start, even if no check is ever replaced or run.
const bool resetHooked = (Check(), true);

void DefaultCheck(std::function<void(const DependencyResult&)> done) {
    engine::backend::Backend::DefaultInstance().CheckDependencies(std::move(done),
                                                                  engine::backend::Deliver::WorkerThread);
}

// Only 0 to 7 are cast to the enum; another number, such as 8, is printed as digits.
std::string StatusName(int32_t status) {
    if (status < 0 || status > 7) return std::to_string(status);
    return engine::backend::DependencyStatusName(static_cast<DependencyStatus>(status));
}

}  // namespace

void FirebaseManager::SetDependencyCheck(DependencyCheck check) {
    Check() = std::move(check);
}

void FirebaseManager::ResetStatics() {
    Check() = nullptr;
}

bool FirebaseManager::IsReady() const {
    // The flag first: once it reads clear, the status stored before it is visible.
    if (flags_->isCheckingDependency.load(std::memory_order_acquire)) return false;
    return flags_->dependencyStatus.load(std::memory_order_acquire) == 0;
}

void FirebaseManager::Awake() {
    Singleton::Awake();
    // A duplicate component stops here, so it does not start a second check.
    if (!IsInstance()) return;
    DebugLogger.Log("[FirebaseManager]::Awake : Checking Firebase dependencies.");
    // Must come before the check starts. A check that completed at once would otherwise have its
    // cleared flag set again, and IsReady would stay false.
    flags_->isCheckingDependency.store(true, std::memory_order_release);
    engine::Ref<FirebaseManager> self(this);
    // The completion holds its own share of the flags, so its stores remain valid after the
    // component is gone; only the posted Init needs the component.
    std::shared_ptr<Flags> flags = flags_;
    DependencyCheck check = Check() ? Check() : DependencyCheck(DefaultCheck);
    check([self, flags](const DependencyResult& result) {
        // On the completing thread: the status first, then the flag.
        const auto status = static_cast<int32_t>(result.status);
        flags->dependencyStatus.store(status, std::memory_order_release);
        flags->isCheckingDependency.store(false, std::memory_order_release);
        if (status != 0)
            DebugLogger.LogError("[FirebaseManager]: Could not resolve all Firebase dependencies: " +
                                 StatusName(status));
        else
            DebugLogger.Log(std::string("[FirebaseManager]: Firebase dependencies resolved: ") + result.name());
        engine::MainThread::Post([self] {
            if (FirebaseManager* m = self.get()) m->Init();
        });
    });
}

void FirebaseManager::Init() {
    if (isInitialized_ || isInitializing_) return;
    // While the check runs, Init tries again every 0.2 seconds instead of judging a status that is
    // not final.
    if (isCheckingDependency()) {
        Invoke("Init", 0.2f, [this] { Init(); });
        return;
    }
    const int32_t status = dependencyStatus();
    // Leaves isInitialized_ false, so a later call can still succeed. Before any check the status
    // is 7, which also ends here.
    if (status != 0) {
        engine::Log::Error("FirebaseManager::Init() : ## FIREBASE NOT AVAILABLE, Status: " + StatusName(status));
        return;
    }
    isInitializing_ = true;
    // Written only when it differs: a check's completion may be reading it on its worker.
    if (DebugLogger.LogLevel != Common::DebugLogger::LoggingLevel::ErrorsOnly)
        DebugLogger.LogLevel = Common::DebugLogger::LoggingLevel::ErrorsOnly;
    DebugLogger.Log("[FirebaseManager]::Init()");
    isInitialized_ = true;
    isInitializing_ = false;
}

}  // namespace XQ::Firebase
