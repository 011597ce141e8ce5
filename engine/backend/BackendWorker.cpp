/*
 * Runs posted jobs on a single thread, taking them from a map sorted by due time and then by
 * posting number. Posting inserts under the mutex and wakes Loop, which sleeps until the first job
 * is due. Stop ends the loop and then cancels whatever is still in the map.
 */
#include "engine/backend/BackendWorker.h"

#include <vector>

#include "engine/core/Log.h"

namespace engine::backend {

// thread_ is declared last in the class, so the mutex, map and flags exist before Loop touches
// them.
BackendWorker::BackendWorker() : thread_([this] { Loop(); }) {}

BackendWorker::~BackendWorker() { Stop(); }

bool BackendWorker::Post(std::function<void()> run, std::function<void()> cancel) {
    return PostAfter(std::chrono::milliseconds(0), std::move(run), std::move(cancel));
}

bool BackendWorker::PostAfter(std::chrono::milliseconds delay, std::function<void()> run,
                              std::function<void()> cancel) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        // Undelayed jobs share the lowest possible time, so they run before any delayed one, and
        // sequence_ settles ties in posting order.
        const auto due = delay.count() > 0 ? Clock::now() + delay : Clock::time_point::min();
        jobs_.emplace(std::make_pair(due, sequence_++), Job{std::move(run), std::move(cancel)});
    }
    cv_.notify_one();
    return true;
}

void BackendWorker::Stop() {
    std::map<std::pair<Clock::time_point, uint64_t>, Job> dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !thread_.joinable()) return;
        stopping_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) {
        // A thread cannot join itself, so Stop called from inside a job detaches.
        if (OnWorkerThread()) thread_.detach();
        else thread_.join();
    }
    {
        std::lock_guard lock(mutex_);
        dropped.swap(jobs_);
    }
    // Runs without the lock, so a cancel may call Post, which then returns false.
    for (auto& [key, job] : dropped)
        if (job.cancel) job.cancel();
}

void BackendWorker::Loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (jobs_.empty()) {
            cv_.wait(lock);
            continue;
        }
        auto first = jobs_.begin();
        if (first->first.first > Clock::now()) {
            cv_.wait_until(lock, first->first.first);
            continue;
        }
        Job job = std::move(first->second);
        jobs_.erase(first);
        // Unlocked while the job runs, so it can post further jobs.
        lock.unlock();
        try {
            job.run();
        } catch (const std::exception& e) {
            Log::Error(std::string("[Backend] worker job threw: ") + e.what());
        }
        lock.lock();
    }
}

}  // namespace engine::backend
