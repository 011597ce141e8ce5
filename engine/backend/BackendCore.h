#pragma once
// What the pieces of one backend client share: its options, its worker and its HTTP calls.
// Internal to the client layer.
#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/backend/BackendOptions.h"
#include "engine/backend/BackendWorker.h"
#include "engine/backend/PushId.h"

namespace engine::backend {

struct HttpAnswer {
    int status = 0;  // 0: the server could not be reached
    std::string body;
    std::string transportError;
    bool reached() const { return status > 0; }
    bool ok() const { return status >= 200 && status < 300; }
    // The server's error code and message, or a text saying the server could not be reached.
    std::string errorCode() const;
    std::string errorMessage() const;
    nlohmann::json json() const;  // discarded value when the body is not JSON
};

class BackendCore {
public:
    explicit BackendCore(BackendOptions options) : options_(std::move(options)) {}
    const BackendOptions& options() const { return options_; }
    BackendWorker& worker() { return worker_; }
    PushIdGenerator& pushIds() { return pushIds_; }

    // Blocking request (worker or listener threads only). `token` adds a bearer header.
    HttpAnswer Send(const std::string& method, const std::string& target, const std::string& body,
                    const std::string& token) const;

    bool shutDown() const { return shutdown_; }
    void Shutdown() {
        shutdown_ = true;
        worker_.Stop();
    }

private:
    BackendOptions options_;
    BackendWorker worker_;
    PushIdGenerator pushIds_;
    std::atomic<bool> shutdown_{false};
};

// Percent-encodes a key for a URL path or query value.
std::string UrlEncode(const std::string& text);
std::string PathTarget(const char* prefix, const std::vector<std::string>& keys);


}  // namespace engine::backend
