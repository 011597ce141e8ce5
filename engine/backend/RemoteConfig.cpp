/*
 * Holds three tables of plain values: defaults_, active_ and a fetched_ table that waits for
 * activation. Fetch sends its request on the core's worker and stores the sanitized answer;
 * Activate moves it into active_ and saves it if local state is kept, and the constructor reads
 * that copy back. The typed getters go through GetValue, which looks in active_ and then in
 * defaults_. mutex_ guards the tables, as the worker and callers share them.
 */
#include "engine/backend/RemoteConfig.h"

#include "engine/backend/BackendCore.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"

namespace engine::backend {

using nlohmann::json;

namespace {
// Only flat tables of scalars are taken from outside.
std::optional<json> Sanitize(const json& values) {
    // Too many entries refuse the whole table, while a single bad entry below is just skipped.
    // Text that failed to parse is not an object and is refused here too.
    if (!values.is_object() || values.size() > RemoteConfig::kMaxValues) return std::nullopt;
    json out = json::object();
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.key().empty() || it.key().size() > 256) continue;
        if (it->is_primitive() && !it->is_null()) out[it.key()] = *it;
    }
    return out;
}
}  // namespace

RemoteConfig::RemoteConfig(std::shared_ptr<BackendCore> core) : core_(std::move(core)) {
    if (!core_->options().persistLocalState) return;
    const std::string kept = PlayerPrefs::GetString(core_->options().remoteConfigKey);
    if (kept.empty()) return;
    if (auto values = Sanitize(json::parse(kept, nullptr, false))) active_ = *values;
}

void RemoteConfig::SetDefaults(const json& defaults) {
    auto values = Sanitize(defaults);
    if (!values) {
        Log::Warning("[Backend] remote configuration defaults must be an object of plain values");
        return;
    }
    std::lock_guard lock(mutex_);
    defaults_ = *values;
}

void RemoteConfig::Fetch(TaskCallback<Done> done, Deliver deliver) {
    auto run = [this, done, deliver] {
        const HttpAnswer answer = core_->Send("GET", "/config", {}, {});
        if (!answer.ok()) return Complete(done, deliver, TaskResult<Done>::Fail(answer.errorMessage()));
        const json body = answer.json();
        std::optional<json> values;
        if (body.is_object() && body.contains("values")) values = Sanitize(body["values"]);
        if (!values) {
            Log::Warning("[Backend] dropped a remote configuration answer that is not a table of values");
            return Complete(done, deliver, TaskResult<Done>::Fail("The backend sent an unreadable configuration."));
        }
        {
            std::lock_guard lock(mutex_);
            fetched_ = std::move(*values);
        }
        // mutex_ must be free by now: with Deliver::WorkerThread Complete calls done directly, and
        // the callback from FetchAndActivate locks it again in Activate.
        Complete(done, deliver, TaskResult<Done>::Ok({}));
    };
    auto cancel = [done, deliver] { Complete(done, deliver, TaskResult<Done>::Cancel()); };
    // If the worker refuses the job, the caller still gets a cancelled result.
    if (!core_->worker().Post(run, cancel)) cancel();
}

bool RemoteConfig::Activate() {
    std::string kept;
    {
        std::lock_guard lock(mutex_);
        // fetched_ is empty before a fetch and after an activation, so a second call in a row
        // returns false and leaves active_ alone.
        if (!fetched_) return false;
        active_ = std::move(*fetched_);
        fetched_.reset();
        kept = active_.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    if (core_->options().persistLocalState) PlayerPrefs::SetString(core_->options().remoteConfigKey, kept);
    return true;
}

void RemoteConfig::FetchAndActivate(TaskCallback<Done> done, Deliver deliver) {
    // Delivered on the worker thread so that the values are active before the caller's done is run
    // or posted.
    Fetch(
        [this, done, deliver](const TaskResult<Done>& r) {
            if (r.completed()) Activate();
            Complete(done, deliver, r);
        },
        Deliver::WorkerThread);
}

json RemoteConfig::GetValue(const std::string& name) const {
    std::lock_guard lock(mutex_);
    if (auto it = active_.find(name); it != active_.end()) return *it;
    if (auto it = defaults_.find(name); it != defaults_.end()) return *it;
    return nullptr;
}

bool RemoteConfig::GetBool(const std::string& name, bool fallback) const {
    const json v = GetValue(name);
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "true" || s == "1") return true;
        if (s == "false" || s == "0") return false;
    }
    return fallback;
}

std::string RemoteConfig::GetString(const std::string& name, const std::string& fallback) const {
    const json v = GetValue(name);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return fallback;
    // Numbers and bools come back as JSON text: the number 3 gives "3".
    return v.dump();
}

int64_t RemoteConfig::GetInt(const std::string& name, int64_t fallback) const {
    const json v = GetValue(name);
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bounds lie just inside the int64_t range, since converting a double beyond it is
        // undefined; 2.9 becomes 2.
        if (d >= -9.2e18 && d <= 9.2e18) return static_cast<int64_t>(d);
    }
    return fallback;
}

double RemoteConfig::GetDouble(const std::string& name, double fallback) const {
    const json v = GetValue(name);
    return v.is_number() ? v.get<double>() : fallback;
}

}  // namespace engine::backend
