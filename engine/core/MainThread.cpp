/*
 * Queues actions under a mutex and runs them in posting order on the thread that calls RunPending.
 * The id compared by IsMainThread starts as the thread that initialised this global and changes
 * with MarkMainThread.
 */
#include "engine/core/MainThread.h"

#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_pending;
std::thread::id g_mainId = std::this_thread::get_id();
}  // namespace

void MainThread::Post(std::function<void()> action) {
    if (!action) return;
    std::lock_guard lock(g_mutex);
    g_pending.push_back(std::move(action));
}

int MainThread::RunPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(g_mutex);
        // Swapping empties the queue in one step and lets actions run without the lock, so an
        // action may itself call Post. One that throws is logged, still counts as run and doesn't
        // stop the rest.
        batch.swap(g_pending);
    }
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error(std::string("[MainThread] posted action threw: ") + e.what());
        } catch (...) {
            Log::Error("[MainThread] posted action threw an unknown exception");
        }
    }
    return static_cast<int>(batch.size());
}

int MainThread::pendingCount() {
    std::lock_guard lock(g_mutex);
    return static_cast<int>(g_pending.size());
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == g_mainId; }

void MainThread::MarkMainThread() { g_mainId = std::this_thread::get_id(); }

void MainThread::Reset() {
    std::lock_guard lock(g_mutex);
    g_pending.clear();
}

}  // namespace engine
