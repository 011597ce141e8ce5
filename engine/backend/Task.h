#pragma once
// Outcomes of the backend client's asynchronous calls.
#include <functional>
#include <string>
#include <utility>

#include "engine/core/MainThread.h"
#include "engine/core/Task.h"

namespace engine::backend {

enum class TaskStatus { Completed, Faulted, Cancelled };

// Value of calls that complete with nothing but success.
struct Done {};

template <class T>
struct TaskResult {
    TaskStatus status = TaskStatus::Completed;
    std::string error;  // set when faulted (or cancelled)
    T value{};

    bool completed() const { return status == TaskStatus::Completed; }
    bool faulted() const { return status == TaskStatus::Faulted; }
    bool cancelled() const { return status == TaskStatus::Cancelled; }

    static TaskResult Ok(T v) { return TaskResult{TaskStatus::Completed, {}, std::move(v)}; }
    static TaskResult Fail(std::string text) { return TaskResult{TaskStatus::Faulted, std::move(text), T{}}; }
    static TaskResult Cancel() { return TaskResult{TaskStatus::Cancelled, "cancelled", T{}}; }
};

template <class T>
using TaskCallback = std::function<void(const TaskResult<T>&)>;

// Where a completion runs: posted to the main thread (the default), or on the worker thread
// that completed the request (callers must then only do thread-safe work).
enum class Deliver { MainThread, WorkerThread };

template <class T>
void Complete(const TaskCallback<T>& done, Deliver deliver, TaskResult<T> result) {
    if (!done) return;
    if (deliver == Deliver::WorkerThread) {
        done(result);
    } else {
        engine::MainThread::Post([done, result = std::move(result)] { done(result); });
    }
}

// A call that reports through a TaskCallback, as an awaitable task: completed on the main
// thread with the value, failed with the call's error text, cancelled when the call was. The
// call must deliver on the main thread (Deliver::MainThread, the default).
//   auto user = co_await backend::AsTask<User>([&](auto done) { auth.SignInAnonymously(done); });
template <class T>
engine::Task<T> AsTask(const std::function<void(TaskCallback<T>)>& start) {
    engine::Task<T> task;
    start([task](const TaskResult<T>& r) {
        if (r.completed()) task.SetResult(r.value);
        else if (r.cancelled()) task.Cancel();
        else task.SetError(r.error);
    });
    return task;
}

}  // namespace engine::backend
