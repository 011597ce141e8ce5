#pragma once
// Remote configuration: named values the server serves. Fetch brings them down, Activate makes
// them the values the getters answer (and keeps them for the next run); until then the defaults
// (or the values activated last run) answer.
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/backend/Task.h"

namespace engine::backend {

class BackendCore;

class RemoteConfig {
public:
    static constexpr size_t kMaxValues = 1000;

    explicit RemoteConfig(std::shared_ptr<BackendCore> core);

    // An object of name -> text, number or bool.
    void SetDefaults(const nlohmann::json& defaults);
    void Fetch(TaskCallback<Done> done, Deliver deliver = Deliver::MainThread);
    // True when fetched values were waiting and are now active.
    bool Activate();
    void FetchAndActivate(TaskCallback<Done> done, Deliver deliver = Deliver::MainThread);

    nlohmann::json GetValue(const std::string& name) const;  // null when unknown
    bool GetBool(const std::string& name, bool fallback = false) const;
    std::string GetString(const std::string& name, const std::string& fallback = {}) const;
    int64_t GetInt(const std::string& name, int64_t fallback = 0) const;
    double GetDouble(const std::string& name, double fallback = 0.0) const;

private:
    std::shared_ptr<BackendCore> core_;
    mutable std::mutex mutex_;
    nlohmann::json defaults_ = nlohmann::json::object();
    nlohmann::json active_ = nlohmann::json::object();
    std::optional<nlohmann::json> fetched_;
};

}  // namespace engine::backend
