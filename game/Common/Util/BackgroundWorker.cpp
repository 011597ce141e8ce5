/*
 * One thread takes jobs from a queue guarded by a mutex and runs them outside that lock. Enqueue
 * wakes the thread, WaitIdle sleeps until the queue is empty and no job is running, and the
 * destructor lets the queue drain before it joins.
 */
#include "game/Common/Util/BackgroundWorker.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"

namespace XQ::Common {

namespace {

class Worker {
public:
    Worker() {
        // The dispatcher and the log must outlive this worker: touching them first makes them
        // constructed before it, hence destroyed after it.
        engine::MainThread::pendingCount();
        engine::Log::console();
        thread_ = std::thread([this] { Run(); });
    }
    ~Worker() {
        {
            // Set under the mutex, or Run could test its condition just before the change and then
            // sleep through the notification.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    void Enqueue(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_all();
    }
    void WaitIdle() {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough: Run pops a job before running it, and busy_ covers that
        // time. A job must not call this, as it would wait for itself.
        idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping with nothing left
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            // Released while the job runs, so other threads, and the job itself, can call Enqueue
            // meanwhile.
            lock.unlock();
            try {
                // An exception leaving the thread function would end the process, so it is logged
                // here and the next job still runs.
                job();
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("[XQ][BackgroundWorker] job failed: ") + e.what());
            } catch (...) {
                engine::Log::Error("[XQ][BackgroundWorker] job failed");
            }
            lock.lock();
            busy_ = false;
            if (jobs_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

Worker& TheWorker() {
    static Worker worker;
    return worker;
}

const bool kResetAdded = [] {
    engine::PlayerLoop::AddResetHook([] { BackgroundWorker::WaitIdle(); });
    return true;
}();

}  // namespace

void BackgroundWorker::Enqueue(std::function<void()> job) {
    (void)kResetAdded;
    TheWorker().Enqueue(std::move(job));
}

void BackgroundWorker::WaitIdle() {
    TheWorker().WaitIdle();
}

}  // namespace XQ::Common
