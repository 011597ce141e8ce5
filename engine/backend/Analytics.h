#pragma once
// Analytics events of the hosted backend: a name and typed parameters (text, 64-bit integer,
// double). Events are batched and sent by the worker; while the backend cannot be reached they
// wait in memory (the oldest dropped beyond a bound).
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "engine/backend/Task.h"

namespace engine::backend {

class Auth;
class BackendCore;

using AnalyticsValue = std::variant<std::string, int64_t, double>;

struct AnalyticsParameter {
    std::string name;
    AnalyticsValue value;
};

class Analytics {
public:
    static constexpr size_t kMaxQueued = 1000;
    static constexpr size_t kMaxTextBytes = 100;

    Analytics(std::shared_ptr<BackendCore> core, std::shared_ptr<Auth> auth);

    void LogEvent(const std::string& name);
    void LogEvent(const std::string& name, const std::string& parameter, std::string value);
    void LogEvent(const std::string& name, const std::string& parameter, const char* value);
    void LogEvent(const std::string& name, const std::string& parameter, int64_t value);
    void LogEvent(const std::string& name, const std::string& parameter, int value);  // widened to 64 bits
    void LogEvent(const std::string& name, const std::string& parameter, double value);
    void LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters);

    // Completes once every event logged so far was sent (faulted when the backend refused or
    // could not be reached).
    void Flush(TaskCallback<Done> done, Deliver deliver = Deliver::MainThread);
    size_t queuedCount() const;

    // Names of events and parameters: a letter, then letters, digits or '_', at most 40.
    static bool IsValidName(const std::string& name);

private:
    struct Event {
        std::string name;
        std::vector<AnalyticsParameter> params;
    };
    void Send();

    std::shared_ptr<BackendCore> core_;
    std::shared_ptr<Auth> auth_;
    mutable std::mutex mutex_;
    std::deque<Event> queue_;
    bool sendQueued_ = false;
    bool lastFailed_ = false;
    std::string lastError_;
};

}  // namespace engine::backend
