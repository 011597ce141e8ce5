#pragma once
// Timed routines as C++20 coroutines. A routine is a function returning engine::Coroutine
// that co_awaits waits:
//
//   engine::Coroutine Blink() {
//       co_await engine::WaitForSeconds(0.5f);
//       co_await engine::NextFrame();
//       co_await engine::WaitUntil([this] { return ready; });
//       co_await OtherRoutine();        // runs it and waits for its end
//   }
//   StartCoroutine(Blink());            // runs up to the first wait at once
//
// A routine can also await an engine::Task (engine/core/Task.h): `auto v = co_await task;`
// gives its value, or throws its error into the routine.
//
// Routines started by a component belong to it: they stop when it is disabled or
// destroyed. Started with a name, they can be stopped by name.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Component;
class Coroutine;

// Anything with `bool keepWaiting() const` can be awaited (polled once per frame).
template <class T>
concept Pollable = requires(const T& t) {
    { t.keepWaiting() } -> std::convertible_to<bool>;
};

namespace detail {

// Signal: resume in the scheduler's next pass once `condition` holds (no frame has to pass).
enum class WaitKind : uint8_t { None, NextFrame, Seconds, Realtime, EndOfFrame, FixedUpdate, Until, Child, Signal };

struct RoutineState;

// What the scheduler needs of every routine's promise: its current wait and a way back to
// its own state. Plain routines and tasks both build on it.
struct RoutinePromiseBase {
    WaitKind wait = WaitKind::None;
    double until = 0.0;                       // Seconds / Realtime
    std::function<bool()> condition;          // Until / Signal: resume when true
    std::shared_ptr<RoutineState> child;      // Child: resume when done
    std::weak_ptr<RoutineState> self;

    template <class A>
    decltype(auto) await_transform(A&& a);
};

struct CoroutinePromise : RoutinePromiseBase {
    Coroutine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
};

struct RoutineState {
    std::coroutine_handle<> handle;
    RoutinePromiseBase* promise = nullptr;
    // Run once when the routine is stopped before its end (a task marks itself cancelled).
    std::function<void()> onStop;
    Component* owner = nullptr;  // cleared when the owner goes away
    std::string name;
    uint64_t id = 0;
    bool running = false;   // inside resume()
    bool done = false;
    bool stopped = false;
    bool keptWhileInactive = false;  // survives its owner being disabled (not destroyed)
    int setFrame = 0;            // frame in which the current wait began
    uint64_t resumedPass = 0;    // scheduler pass that last resumed it
    std::vector<std::weak_ptr<RoutineState>> children;  // nested routines it awaits
    ~RoutineState();
};

}  // namespace detail

// The return type of a routine. Move-only; the scheduler takes it over when started.
class Coroutine {
public:
    using promise_type = detail::CoroutinePromise;
    Coroutine() = default;
    explicit Coroutine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Coroutine(Coroutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Coroutine& operator=(Coroutine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Coroutine() {
        if (handle_) handle_.destroy();
    }
    std::coroutine_handle<promise_type> release() { return std::exchange(handle_, {}); }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    std::coroutine_handle<promise_type> handle_;
};

// What StartCoroutine answers: a weak view of the running routine.
class CoroutineHandle {
public:
    CoroutineHandle() = default;
    explicit CoroutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    bool running() const {
        auto s = state_.lock();
        return s && !s->done && !s->stopped;
    }
    bool keepWaiting() const { return running(); }
    explicit operator bool() const { return !state_.expired(); }
    std::shared_ptr<detail::RoutineState> lock() const { return state_.lock(); }

private:
    std::weak_ptr<detail::RoutineState> state_;
};

// ---- waits -------------------------------------------------------------------------------
struct NextFrame {};                         // resume next frame (after the frame step)
struct WaitForEndOfFrame {};                 // resume at the end of this frame
struct WaitForFixedUpdate {};                // resume after the next fixed step
struct WaitForSeconds { float seconds; };    // scaled time
struct WaitForSecondsRealtime { float seconds; };
// GCC 12 destroys some temporaries of a co_await expression twice: brace-initialised
// aggregates and lambdas that capture by value. These two have constructors for the first;
// for the second, a condition whose lambda captures owning values (a shared pointer, a
// function, a text) is made as a named wait first:  WaitUntil ready([task] {...}); co_await ready;
struct WaitUntil {
    WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
};
struct WaitWhile {
    WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
};

// The scheduler. The frame loop drives it; tests normally go through the headless runner.
class Coroutines {
public:
    // Starts a routine (runs at once up to its first wait). Owner may be null: a free routine.
    static CoroutineHandle Start(Coroutine routine, Component* owner = nullptr, std::string name = {});
    static void Stop(const CoroutineHandle& handle);
    // A name ending in '*' stops every routine whose name starts with the rest.
    static void StopNamed(Component* owner, std::string_view name);
    static bool Running(const Component* owner, std::string_view name);
    static void StopAll(Component* owner);
    // What disabling a component stops: all its routines but those kept while inactive.
    static void StopForDisable(Component* owner);
    // Running routines (test and debug aid).
    static int count();

    // Frame-loop entry points.
    static void RunFrame();        // after the frame step: next frame, seconds, conditions, children
    static void RunFixedUpdate();  // after each fixed step
    static void RunEndOfFrame();   // at the very end of the frame
    static void Reset();
};

namespace detail {

template <class W>
struct SimpleAwaiter {
    RoutinePromiseBase* promise;
    W wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept;
    void await_resume() const noexcept {}
};

void SetWait(RoutinePromiseBase& p, const NextFrame&);
void SetWait(RoutinePromiseBase& p, const WaitForEndOfFrame&);
void SetWait(RoutinePromiseBase& p, const WaitForFixedUpdate&);
void SetWait(RoutinePromiseBase& p, const WaitForSeconds&);
void SetWait(RoutinePromiseBase& p, const WaitForSecondsRealtime&);
void SetWait(RoutinePromiseBase& p, const WaitUntil&);
void SetWait(RoutinePromiseBase& p, const WaitWhile&);

template <class W>
void SimpleAwaiter<W>::await_suspend(std::coroutine_handle<>) const noexcept {
    SetWait(*promise, wait);
}

// Awaiting a nested routine: start it now; if it ends at once, go straight on.
struct ChildAwaiter {
    RoutinePromiseBase* promise;
    std::shared_ptr<RoutineState> child;
    bool await_ready() const noexcept { return !child || child->done || child->stopped; }
    void await_suspend(std::coroutine_handle<>) noexcept {
        promise->wait = WaitKind::Child;
        promise->child = child;
    }
    void await_resume() const noexcept {}
};

ChildAwaiter StartChild(RoutinePromiseBase& parent, Coroutine&& routine);

// Registers a suspended routine frame with the scheduler and runs it up to its first wait
// (tasks start themselves this way). A task made inside a running routine belongs to that
// routine's owner, so it stops with it.
std::shared_ptr<RoutineState> StartFrame(std::coroutine_handle<> h, RoutinePromiseBase* promise,
                                         std::function<void()> onStop);
// The routine being resumed right now, if any; Swap sets another (or none) and answers the
// one before.
RoutineState* CurrentRoutine();
RoutineState* SwapCurrentRoutine(RoutineState* routine);

template <class P>
struct PollAwaiter {
    RoutinePromiseBase* promise;
    P pollable;
    bool await_ready() const { return !pollable.keepWaiting(); }
    void await_suspend(std::coroutine_handle<>) {
        promise->wait = WaitKind::Until;
        auto copy = pollable;
        promise->condition = [copy]() { return !copy.keepWaiting(); };
    }
    void await_resume() const noexcept {}
};

template <class A>
decltype(auto) RoutinePromiseBase::await_transform(A&& a) {
    using D = std::remove_cvref_t<A>;
    if constexpr (requires { a.MakeAwaiter(this); }) {
        // Something that knows how to be awaited (a task: hands back its value or error).
        return a.MakeAwaiter(this);
    } else if constexpr (std::is_same_v<D, Coroutine>) {
        return StartChild(*this, std::move(a));
    } else if constexpr (std::is_same_v<D, CoroutineHandle>) {
        return ChildAwaiter{this, a.lock()};
    } else if constexpr (Pollable<D>) {
        return PollAwaiter<D>{this, D(a)};
    } else if constexpr (requires { a->keepWaiting(); }) {
        // A (shared) pointer to something pollable, e.g. an asynchronous operation.
        struct PtrPoll {
            D ptr;
            bool keepWaiting() const { return ptr->keepWaiting(); }
        };
        return PollAwaiter<PtrPoll>{this, PtrPoll{D(a)}};
    } else {
        return SimpleAwaiter<D>{this, D(a)};
    }
}

}  // namespace detail

}  // namespace engine
