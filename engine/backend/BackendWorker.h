#pragma once
// One worker thread per backend client: requests run one after another in the order they were
// made, so a write never overtakes an earlier one. Delayed jobs serve retries.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace engine::backend {

class BackendWorker {
public:
    using Clock = std::chrono::steady_clock;

    BackendWorker();
    ~BackendWorker();
    BackendWorker(const BackendWorker&) = delete;
    BackendWorker& operator=(const BackendWorker&) = delete;

    // `cancel` runs instead of `run` when the worker stops first. Both false when stopped.
    bool Post(std::function<void()> run, std::function<void()> cancel = nullptr);
    bool PostAfter(std::chrono::milliseconds delay, std::function<void()> run, std::function<void()> cancel = nullptr);
    // Lets the running job finish, cancels the rest, joins the thread.
    void Stop();
    bool OnWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    struct Job {
        std::function<void()> run, cancel;
    };
    void Loop();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::pair<Clock::time_point, uint64_t>, Job> jobs_;
    uint64_t sequence_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace engine::backend
