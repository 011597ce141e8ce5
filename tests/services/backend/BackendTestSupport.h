#pragma once
// Shared pieces of the backend tests: a temporary data folder, an in-process server, clients,
// raw HTTP calls and a pump that runs main-thread work until a condition holds.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "engine/backend/Backend.h"
#include "engine/core/MainThread.h"
#include "services/backend/BackendServer.h"

namespace backend_test {

using nlohmann::json;
namespace eb = engine::backend;
namespace sb = services::backend;

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("cargame-backend-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Runs posted main-thread work until `done` holds or `timeout` passes. Network round trips on
// loopback take real time, so this waits in small steps.
inline bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        engine::MainThread::RunPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline sb::BackendServerOptions ServerOptions(const std::string& dataFile) {
    sb::BackendServerOptions o;
    o.dataFile = dataFile;
    o.fullSync = false;                 // durable against a crashed process, which is what the tests stop
    o.passwordCost.memoryKiB = 4096;    // keep e-mail tests quick; the program uses the full cost
    o.heartbeat = std::chrono::milliseconds(100);
    return o;
}

inline eb::BackendOptions ClientOptions(const std::string& url) {
    eb::BackendOptions o;
    o.url = url;
    o.persistLocalState = false;
    o.retryInterval = std::chrono::milliseconds(30);
    return o;
}

struct RawAnswer {
    int status = 0;
    json body;
};

inline RawAnswer Raw(const std::string& url, const std::string& method, const std::string& target,
                     const std::string& body = {}, const std::string& token = {}) {
    httplib::Client cli(url);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result r = method == "GET"   ? cli.Get(target.c_str(), headers)
                        : method == "PUT" ? cli.Put(target.c_str(), headers, body, "application/json")
                                          : cli.Post(target.c_str(), headers, body, "application/json");
    RawAnswer a;
    if (!r) return a;
    a.status = r->status;
    a.body = json::parse(r->body, nullptr, false);
    return a;
}

struct RawUser {
    std::string uid, idToken, refreshToken;
};

inline RawUser RawAnonymous(const std::string& url) {
    const RawAnswer a = Raw(url, "POST", "/auth/anonymous", "{}");
    return RawUser{a.body.value("uid", ""), a.body.value("idToken", ""), a.body.value("refreshToken", "")};
}

// Blocks (pumping) until a client call completes and hands back its result.
template <class T, class Start>
eb::TaskResult<T> Await(Start&& start) {
    std::optional<eb::TaskResult<T>> result;
    start([&](const eb::TaskResult<T>& r) { result = r; });
    Pump([&] { return result.has_value(); });
    return result.value_or(eb::TaskResult<T>::Fail("timed out"));
}

}  // namespace backend_test
