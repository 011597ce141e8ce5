#pragma once
// The outcome of work the common library runs off the main thread. The task completes on the
// main thread (at the start of a frame, through engine::MainThread), so its result, its
// continuations and the state they touch stay there. A routine can wait for it:
//   auto task = XQ::Encryption::EncryptAsync(text);
//   co_await task;                      // or task.ContinueWith([](const auto& t) { ... });
//   if (task.IsCompletedSuccessfully()) Use(task.Result());
// Use a task on the main thread only.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace XQ {

template <class T>
class AsyncTask {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    using Continuation = std::function<void(const AsyncTask&)>;

    // A task that completes when SetResult or SetError is called (main thread).
    static AsyncTask Pending() { return AsyncTask(std::make_shared<State>()); }

    bool IsCompleted() const { return state_->done; }
    bool IsFaulted() const { return state_->done && state_->faulted; }
    bool IsCompletedSuccessfully() const { return state_->done && !state_->faulted; }
    // Pollable by engine routines.
    bool keepWaiting() const { return !state_->done; }
    // The value once completed successfully (a default value otherwise).
    const Value& Result() const { return state_->value; }
    // What went wrong, when faulted.
    const std::string& Error() const { return state_->error; }

    // Runs `next` when the task completes (at once when it already has).
    void ContinueWith(Continuation next) const {
        if (!next) return;
        if (state_->done)
            next(*this);
        else
            state_->continuations.push_back(std::move(next));
    }

    void SetResult(Value value) const {
        if (state_->done) return;
        state_->value = std::move(value);
        Finish();
    }
    void SetError(std::string error) const {
        if (state_->done) return;
        state_->faulted = true;
        state_->error = std::move(error);
        Finish();
    }

private:
    struct State {
        bool done = false;
        bool faulted = false;
        Value value{};
        std::string error;
        std::vector<Continuation> continuations;
    };
    explicit AsyncTask(std::shared_ptr<State> s) : state_(std::move(s)) {}
    void Finish() const {
        state_->done = true;
        auto next = std::move(state_->continuations);
        state_->continuations.clear();
        for (auto& n : next) n(*this);
    }
    std::shared_ptr<State> state_;
};

// Runs `work` on the background worker and completes the task with its result (or its
// exception's text) on the main thread.
template <class T>
AsyncTask<T> RunInBackground(std::function<T()> work);

}  // namespace XQ

#include "engine/core/MainThread.h"
#include "game/Common/Util/BackgroundWorker.h"

namespace XQ {

template <class T>
AsyncTask<T> RunInBackground(std::function<T()> work) {
    AsyncTask<T> task = AsyncTask<T>::Pending();
    Common::BackgroundWorker::Enqueue([task, work = std::move(work)]() mutable {
        // Only the result crosses threads; the task's state is touched on the main thread.
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                engine::MainThread::Post([task] { task.SetResult({}); });
            } else {
                auto value = std::make_shared<T>(work());
                engine::MainThread::Post([task, value] { task.SetResult(std::move(*value)); });
            }
        } catch (const std::exception& e) {
            engine::MainThread::Post([task, error = std::string(e.what())] { task.SetError(error); });
        } catch (...) {
            engine::MainThread::Post([task] { task.SetError("unknown failure"); });
        }
    });
    return task;
}

}  // namespace XQ
