#pragma once
// The hosted-backend client: one object per backend server, holding its sign-in, database,
// analytics and remote configuration. The game uses Backend::DefaultInstance(); tests and tools
// may make as many as they like.
#include <memory>
#include <string>

#include "engine/backend/Analytics.h"
#include "engine/backend/Auth.h"
#include "engine/backend/BackendOptions.h"
#include "engine/backend/Database.h"
#include "engine/backend/RemoteConfig.h"
#include "engine/backend/Task.h"

namespace engine::backend {

class BackendCore;

// 0 means available; every other value is a reason the backend cannot be used.
enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdateRequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7,
};
const char* DependencyStatusName(DependencyStatus status);

struct DependencyResult {
    DependencyStatus status = DependencyStatus::UnavailableOther;
    std::string reason;  // why, in words (also set when available but not reachable right now)
    const char* name() const { return DependencyStatusName(status); }
};

class Backend {
public:
    explicit Backend(BackendOptions options = {});
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // The game's backend, made on first use (options from SetDefaultOptions, or the defaults
    // with $CARGAME_BACKEND_URL).
    static Backend& DefaultInstance();
    static void SetDefaultOptions(BackendOptions options);
    // Drops the default instance and its options (test reset).
    static void ResetDefault();

    // Checks that the client can work: a usable server address, and a server (when it answers)
    // speaking this client's protocol. An unreachable server is not a missing dependency: the
    // client works offline and catches up.
    void CheckDependencies(std::function<void(const DependencyResult&)> done, Deliver deliver = Deliver::MainThread);

    Auth& auth() { return *auth_; }
    Database& database() { return *database_; }
    Analytics& analytics() { return *analytics_; }
    RemoteConfig& remoteConfig() { return *remoteConfig_; }
    const BackendOptions& options() const;

private:
    std::shared_ptr<BackendCore> core_;
    std::shared_ptr<Auth> auth_;
    std::shared_ptr<Database> database_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<RemoteConfig> remoteConfig_;
};

}  // namespace engine::backend
