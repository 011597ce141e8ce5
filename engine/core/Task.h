#pragma once
// Work that finishes later with a value or an error: a web request, a sign-in, a load.
//
//   engine::Task<int> CountAsync() {           // a task can be a routine of its own
//       co_await engine::WaitForSeconds{1};
//       co_return 3;
//   }
//   engine::Coroutine Use() {
//       try {
//           int n = co_await CountAsync();      // the value, or the task's error thrown here
//       } catch (const engine::TaskError& e) { ... }
//   }
//
// A producer that is not a routine makes `Task<T>::Pending()` and later calls `SetResult` or
// `SetError` on the main thread (`PostResult` / `PostError` from any thread). Awaiting routines
// resume on the main thread in the scheduler's next pass.
//
// Cancellation: a task routine made while a component's routine runs belongs to that
// component (unless made through `Detached`), and `BindTo(component)` ties any task to one. When the
// component is disabled or destroyed the task is cancelled: its routine stops, its awaiting routines of that
// component are stopped with it (never resumed), and anyone else awaiting it gets `TaskCanceled`.
//
// Main thread only, except PostResult / PostError.
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/MainThread.h"

namespace engine {

// What a failed task throws into its awaiting routine when the error was set as text.
class TaskError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// What awaiting a cancelled task throws.
class TaskCanceled : public TaskError {
public:
    TaskCanceled() : TaskError("task cancelled") {}
};

enum class TaskStatus { Running, Succeeded, Faulted, Canceled };

template <class T>
class Task;

namespace detail {

template <class T>
using TaskValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct TaskState {
    TaskStatus status = TaskStatus::Running;
    TaskValue<T> value{};
    std::exception_ptr error;
    std::string errorText;
    std::vector<std::function<void()>> continuations;
    std::weak_ptr<RoutineState> routine;  // the task's own routine, when it is one

    bool done() const { return status != TaskStatus::Running; }
    bool Finish(TaskStatus how) {
        if (done()) return false;
        status = how;
        auto next = std::move(continuations);
        continuations.clear();
        for (auto& n : next) n();
        return true;
    }
    bool Fail(std::exception_ptr e) {
        if (done()) return false;
        error = e;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            errorText = ex.what();
        } catch (...) {
            errorText = "unknown failure";
        }
        return Finish(TaskStatus::Faulted);
    }
    bool Cancel() {
        if (done()) return false;
        error = std::make_exception_ptr(TaskCanceled());
        errorText = "task cancelled";
        return Finish(TaskStatus::Canceled);
    }
};

template <class T>
struct TaskPromiseBase;
template <class T>
struct TaskPromise;

// Hands the value back or throws the error, for `co_await task`.
template <class T>
struct TaskAwaiter {
    RoutinePromiseBase* promise;
    std::shared_ptr<TaskState<T>> state;
    bool await_ready() const noexcept { return state->done(); }
    void await_suspend(std::coroutine_handle<>) {
        promise->wait = WaitKind::Signal;
        promise->condition = [s = state] { return s->done(); };
    }
    T await_resume() const {
        if (state->status != TaskStatus::Succeeded) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) return state->value;
    }
};

}  // namespace detail

template <class T>
class Task {
public:
    using Value = detail::TaskValue<T>;
    using promise_type = detail::TaskPromise<T>;
    using Continuation = std::function<void(const Task&)>;

    // A fresh task that completes when SetResult, SetError or Cancel is called.
    Task() : state_(std::make_shared<detail::TaskState<T>>()) {}
    static Task Pending() { return Task(); }
    static Task FromResult(Value value) {
        Task t;
        t.SetResult(std::move(value));
        return t;
    }
    static Task FromError(std::string error) {
        Task t;
        t.SetError(std::move(error));
        return t;
    }

    TaskStatus status() const { return state_->status; }
    bool IsCompleted() const { return state_->done(); }
    bool IsCompletedSuccessfully() const { return state_->status == TaskStatus::Succeeded; }
    bool IsFaulted() const { return state_->status == TaskStatus::Faulted; }
    bool IsCanceled() const { return state_->status == TaskStatus::Canceled; }
    // Pollable, for code that waits by asking every frame.
    bool keepWaiting() const { return !state_->done(); }
    // The value once succeeded (a default value otherwise).
    const Value& Result() const { return state_->value; }
    // What went wrong, when faulted or cancelled; empty otherwise.
    const std::string& Error() const { return state_->errorText; }
    std::exception_ptr Exception() const { return state_->error; }

    // Runs `next` when the task completes (at once when it already has).
    void ContinueWith(Continuation next) const {
        if (!next) return;
        if (state_->done()) {
            next(*this);
            return;
        }
        // Weak: a task waiting on itself through its own list would never be freed.
        state_->continuations.push_back([next = std::move(next), weak = std::weak_ptr(state_)] {
            if (auto s = weak.lock()) next(Task(std::move(s)));
        });
    }

    // Each answers whether it completed the task (false when it had already completed).
    bool SetResult(Value value) const {
        if (state_->done()) return false;
        state_->value = std::move(value);
        return state_->Finish(TaskStatus::Succeeded);
    }
    bool SetError(std::string error) const { return SetException(std::make_exception_ptr(TaskError(error))); }
    bool SetException(std::exception_ptr e) const {
        return state_->Fail(e ? e : std::make_exception_ptr(TaskError("unknown failure")));
    }
    // Cancels the task, and stops its routine when it is one.
    bool Cancel() const {
        if (state_->done()) return false;
        auto routine = state_->routine.lock();
        bool changed = state_->Cancel();
        if (routine) Coroutines::Stop(CoroutineHandle(routine));
        return changed;
    }

    // From any thread: completes the task on the main thread in the next frame.
    void PostResult(Value value) const {
        MainThread::Post([self = *this, v = std::make_shared<Value>(std::move(value))]() mutable {
            self.SetResult(std::move(*v));
        });
    }
    void PostError(std::string error) const {
        MainThread::Post([self = *this, e = std::move(error)] { self.SetError(e); });
    }

    // Cancels this task when `owner` is disabled or destroyed. Answers the task, for chaining.
    const Task& BindTo(Component* owner) const;

    // co_await support (see engine::detail::RoutinePromiseBase::await_transform).
    detail::TaskAwaiter<T> MakeAwaiter(detail::RoutinePromiseBase* p) const { return {p, state_}; }

    bool operator==(const Task& o) const { return state_ == o.state_; }

private:
    friend struct detail::TaskPromiseBase<T>;
    explicit Task(std::shared_ptr<detail::TaskState<T>> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {

template <class T>
struct TaskPromiseBase : RoutinePromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

    Task<T> get_return_object() { return Task<T>(state); }
    // A task runs at once, up to its first wait, like a started routine.
    struct Starter {
        TaskPromiseBase* promise;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const {
            auto s = promise->state;
            s->routine = StartFrame(h, promise, [s] { s->Cancel(); });
        }
        void await_resume() const noexcept {}
    };
    Starter initial_suspend() noexcept { return {this}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->Fail(std::current_exception()); }
};

template <class T>
struct TaskPromise : TaskPromiseBase<T> {
    template <class V>
    void return_value(V&& v) {
        if (this->state->done()) return;
        this->state->value = std::forward<V>(v);
        this->state->Finish(TaskStatus::Succeeded);
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
    void return_void() {
        if (state->done()) return;
        state->Finish(TaskStatus::Succeeded);
    }
};

// Bound to a component: a small routine of that component that only watches, so the
// scheduler's own stop rules (disable, destroy) cancel the task. An inactive owner cancels
// at once.
void StartWatch(Component* owner, std::function<bool()> done, std::function<void()> onStop);

}  // namespace detail

template <class T>
const Task<T>& Task<T>::BindTo(Component* owner) const {
    if (!owner || state_->done()) return *this;
    auto s = state_;
    detail::StartWatch(
        owner, [s] { return s->done(); }, [self = *this] { self.Cancel(); });
    return *this;
}

// Makes a task that belongs to no component even when called from a component's routine (a
// service's work that others await too):  auto t = engine::Detached([] { return LoadAsync(); });
template <class F>
auto Detached(F&& make) {
    struct Restore {
        detail::RoutineState* outer;
        ~Restore() { detail::SwapCurrentRoutine(outer); }
    } restore{detail::SwapCurrentRoutine(nullptr)};
    return std::forward<F>(make)();
}

// ---- combinators -------------------------------------------------------------------------

template <class T>
using WhenAllValue = std::conditional_t<std::is_void_v<T>, void, std::vector<T>>;

// Completes when every task has: with their values in order; faulted with the first fault in
// list order, else cancelled when any was. An empty list succeeds at once.
template <class T>
Task<WhenAllValue<T>> WhenAll(std::vector<Task<T>> tasks) {
    Task<WhenAllValue<T>> all;
    auto left = std::make_shared<size_t>(tasks.size());
    auto finish = [all, tasks] {
        for (const auto& t : tasks)
            if (t.IsFaulted()) {
                all.SetException(t.Exception());
                return;
            }
        for (const auto& t : tasks)
            if (t.IsCanceled()) {
                all.Cancel();
                return;
            }
        if constexpr (std::is_void_v<T>) {
            all.SetResult({});
        } else {
            std::vector<T> values;
            values.reserve(tasks.size());
            for (const auto& t : tasks) values.push_back(t.Result());
            all.SetResult(std::move(values));
        }
    };
    if (tasks.empty()) {
        finish();
        return all;
    }
    for (const auto& t : tasks)
        t.ContinueWith([left, finish](const Task<T>&) {
            if (--*left == 0) finish();
        });
    return all;
}

// Completes with the index of the first task to complete (whatever its outcome). An empty
// list is an error.
template <class T>
Task<size_t> WhenAny(std::vector<Task<T>> tasks) {
    Task<size_t> any;
    if (tasks.empty()) {
        any.SetError("WhenAny needs at least one task");
        return any;
    }
    for (size_t i = 0; i < tasks.size(); ++i)
        tasks[i].ContinueWith([any, i](const Task<T>&) { any.SetResult(i); });
    return any;
}

}  // namespace engine
