/*
 * Builds the client's parts around one shared core, keeps an optional process-wide instance, and
 * checks whether the configured server can be used. DefaultInstance creates that instance on first
 * use from the set options or the environment, and g_defaultMutex guards both. CheckDependencies
 * tests the address first and then asks the server for its protocol version on the worker.
 */
#include "engine/backend/Backend.h"

#include <cstdlib>
#include <mutex>
#include <regex>

#include "engine/backend/BackendCore.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace engine::backend {

namespace {
constexpr int kProtocolVersion = 1;

std::mutex g_defaultMutex;
std::unique_ptr<Backend> g_default;
std::unique_ptr<BackendOptions> g_defaultOptions;
}  // namespace

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Reached only for a value outside the enum. With no default case, compilers can warn when a
    // new status is not handled above.
    return "UnavailableOther";
}

// Members are initialized in the order the class declares them, so core_ must come before auth_,
// and both before the parts that take them.
Backend::Backend(BackendOptions options)
    : core_(std::make_shared<BackendCore>(std::move(options))),
      auth_(std::make_shared<Auth>(core_)),
      database_(std::make_shared<Database>(core_, auth_)),
      analytics_(std::make_unique<Analytics>(core_, auth_)),
      remoteConfig_(std::make_unique<RemoteConfig>(core_)) {}

Backend::~Backend() {
    // The worker runs jobs that point into the pieces below: stop it before they go.
    core_->Shutdown();
    database_->Shutdown();
}

const BackendOptions& Backend::options() const { return core_->options(); }

// The reference holds until SetDefaultOptions or ResetDefault destroys the instance.
Backend& Backend::DefaultInstance() {
    std::lock_guard lock(g_defaultMutex);
    if (!g_default) {
        BackendOptions options;
        // Options set in code win over the environment variable; if that is unset or empty, the
        // default address stays.
        if (g_defaultOptions) {
            options = *g_defaultOptions;
        } else if (const char* url = std::getenv("CARGAME_BACKEND_URL"); url && *url) {
            options.url = url;
        }
        g_default = std::make_unique<Backend>(std::move(options));
    }
    return *g_default;
}

// Drops the current instance; the next DefaultInstance call builds one from these options.
void Backend::SetDefaultOptions(BackendOptions options) {
    std::lock_guard lock(g_defaultMutex);
    g_default.reset();
    g_defaultOptions = std::make_unique<BackendOptions>(std::move(options));
}

void Backend::ResetDefault() {
    // Declared outside the locked block, so the old instance shuts down after the mutex is
    // released.
    std::unique_ptr<Backend> old;
    {
        std::lock_guard lock(g_defaultMutex);
        old = std::move(g_default);
        g_defaultOptions.reset();
    }
}

void Backend::CheckDependencies(std::function<void(const DependencyResult&)> done, Deliver deliver) {
    // A null done is accepted. With WorkerThread, done runs on whichever thread calls finish,
    // which for a bad address is the caller's own.
    auto finish = [done, deliver](DependencyResult result) {
        if (!done) return;
        if (deliver == Deliver::WorkerThread) done(result);
        else MainThread::Post([done, result] { done(result); });
    };
    // The whole text must match: plain http, a host, an optional port of up to five digits and an
    // optional final slash. An https address or one with a path fails.
    static const std::regex kUrl(R"(http://[A-Za-z0-9.\-]+(:[0-9]{1,5})?/?)");
    if (!std::regex_match(core_->options().url, kUrl)) {
        return finish({DependencyStatus::UnavailableInvalid, "The backend address is not a valid http address."});
    }
    auto run = [core = core_, finish] {
        const HttpAnswer answer = core->Send("GET", "/health", {}, {});
        // Being offline counts as Available, so it does not turn the backend off.
        if (!answer.reached()) {
            return finish({DependencyStatus::Available, "The backend is not reachable right now; requests will retry."});
        }
        const auto body = answer.json();
        // is_object() comes before the key lookups, so an answer of another shape ends here.
        if (!answer.ok() || !body.is_object() || !body.contains("protocol") || !body["protocol"].is_number_integer()) {
            return finish({DependencyStatus::UnavailableOther, "The server at the backend address is not a backend."});
        }
        // Must match exactly: with version 1 here, a server at 0 or 2 is turned down alike.
        if (body["protocol"].get<int64_t>() != kProtocolVersion) {
            return finish({DependencyStatus::UnavailableUpdateRequired,
                           "The backend speaks another protocol version; update the game."});
        }
        finish({DependencyStatus::Available, {}});
    };
    auto cancel = [finish] { finish({DependencyStatus::UnavailableOther, "The backend client has shut down."}); };
    if (!core_->worker().Post(run, cancel)) cancel();
}

}  // namespace engine::backend
