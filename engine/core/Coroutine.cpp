/*
 * Runs coroutines from one shared list of routine states, each pointing to a promise that records
 * what the routine waits for. Starting a routine registers it and resumes it at once; each
 * co_await that suspends stores a new wait, and the frame loop's passes resume the routines whose
 * wait is over. Stopping only marks a routine that is inside resume(), and its frame is destroyed
 * once control returns. Ended states are swept from the list after a pass.
 */
#include "engine/core/Coroutine.h"

#include <algorithm>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace detail {

namespace {

struct Scheduler {
    std::vector<std::shared_ptr<RoutineState>> routines;
    uint64_t nextId = 1;
    uint64_t pass = 0;
    bool dirty = false;
    bool resetting = false;             // stops during a reset tell no one
    RoutineState* current = nullptr;    // routine inside resume()
};

Scheduler& S() {
    static Scheduler s;
    return s;
}

}  // namespace

}  // namespace detail

namespace {

using detail::RoutineState;
using detail::S;
using detail::WaitKind;

void DestroyFrame(RoutineState& s) {
    if (s.handle) {
        // The handle is cleared before destroy() because destructors of the routine's locals may
        // lead back here; a second call then finds nothing to destroy.
        auto h = s.handle;
        s.handle = {};
        h.destroy();
    }
}

void StopState(const std::shared_ptr<RoutineState>& s) {
    if (!s || s->stopped || s->done) return;
    // Marked before anything else runs, so a stop that comes back to this state returns at once.
    s->stopped = true;
    S().dirty = true;
    // Copied because stopping a child can run code that changes the list. Only nested routines are
    // in it; one awaited through a CoroutineHandle keeps running when its waiter stops.
    auto children = s->children;
    for (auto& w : children) StopState(w.lock());
    // Destroying a coroutine that is not suspended is undefined, so a routine that stops itself is
    // left for Resume to clean up.
    if (!s->running) DestroyFrame(*s);
    if (auto onStop = std::move(s->onStop); onStop && !S().resetting) onStop();
}

void Resume(const std::shared_ptr<RoutineState>& s) {
    if (!s->handle || s->done || s->stopped) return;
    s->resumedPass = S().pass;
    auto& p = *s->promise;
    // The old wait is dropped first, since the routine sets its next one while it runs.
    p.wait = WaitKind::None;
    p.condition = nullptr;
    p.child.reset();
    s->running = true;
    // Resumes can nest when a routine starts another, so the outer routine is remembered and put
    // back afterwards.
    RoutineState* outer = std::exchange(S().current, s.get());
    s->handle.resume();
    S().current = outer;
    s->running = false;
    // The final suspend keeps a finished frame alive, which makes done() valid here and leaves the
    // destroying to us.
    if (s->handle && s->handle.done()) {
        s->done = true;
        S().dirty = true;
        DestroyFrame(*s);
    } else if (s->stopped) {
        DestroyFrame(*s);
    } else {
        s->setFrame = Time::frameCount();
    }
}

// Times within 10 microseconds count as reached, so sums of float frame times that land a
// hair under a wait's end still resume in the frame a player would expect.
constexpr double kTimeSlack = 1e-5;

bool FrameReady(const RoutineState& s) {
    auto& p = *s.promise;
    bool nextFrame = Time::frameCount() > s.setFrame;
    switch (p.wait) {
        case WaitKind::None:
        case WaitKind::NextFrame: return nextFrame;
        // A wait of 0.5 begun at 2.0 ends at 2.5: a frame at 2.499995 resumes it, one at 2.49998
        // does not. Even a zero wait takes until the next frame.
        case WaitKind::Seconds: return nextFrame && Time::timeAsDouble() + kTimeSlack >= p.until;
        case WaitKind::Realtime: return nextFrame && Time::unscaledTimeAsDouble() + kTimeSlack >= p.until;
        case WaitKind::Until: return nextFrame && (!p.condition || p.condition());
        // A nested routine stands after its parent in the list. If it ends during a frame pass,
        // the parent has already been checked and goes on in the next one. A stopped child
        // releases its parent too.
        case WaitKind::Child: return !p.child || p.child->done || p.child->stopped;
        case WaitKind::Signal: return !p.condition || p.condition();
        // End-of-frame and fixed-step waits belong to the other two passes.
        default: return false;
    }
}

void Compact() {
    auto& s = S();
    if (!s.dirty) return;
    s.dirty = false;
    auto& r = s.routines;
    r.erase(std::remove_if(r.begin(), r.end(),
                           [](const std::shared_ptr<RoutineState>& st) {
                               if (st->done || st->stopped) {
                                   // An entry still inside resume() stays listed, as its frame
                                   // cannot be destroyed yet.
                                   if (!st->running) DestroyFrame(*st);
                                   return !st->running;
                               }
                               return false;
                           }),
            r.end());
}

template <class Pred>
void RunPass(Pred ready) {
    auto& s = S();
    ++s.pass;
    // Resumed routines may start or stop others, so the pass walks a copy. Routines started
    // meanwhile are not in it and wait for a later pass.
    auto snapshot = s.routines;
    for (auto& st : snapshot) {
        // Checked at each turn because a routine earlier in this pass may have stopped or finished
        // this one.
        if (!st->handle || st->done || st->stopped || st->running) continue;
        // If a resumed routine drives a pass of its own, the counter has moved on, and whatever
        // that inner pass resumed is skipped here.
        if (st->resumedPass == s.pass) continue;
        bool ok = false;
        try {
            ok = ready(*st);
        } catch (const std::exception& e) {
            // A throwing condition ends only its own routine; the pass continues with the rest.
            Log::Error(std::string("[Coroutine] wait condition threw: ") + e.what());
            StopState(st);
            continue;
        }
        if (ok) Resume(st);
    }
    Compact();
}

}  // namespace

namespace detail {

RoutineState::~RoutineState() {
    if (handle) handle.destroy();
}

Coroutine CoroutinePromise::get_return_object() {
    return Coroutine(std::coroutine_handle<CoroutinePromise>::from_promise(*this));
}

void CoroutinePromise::unhandled_exception() {
    std::string what = "unknown exception";
    try {
        // Rethrowing is the way to reach the current exception's message. Once this handler
        // returns, the routine counts as finished, so a parent waiting for it simply goes on.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::string who;
    if (auto s = self.lock(); s && s->owner) who = std::string(s->owner->typeName()) + " ";
    Log::Error("[Coroutine] " + who + "routine stopped by an exception: " + what);
}

void SetWait(RoutinePromiseBase& p, const NextFrame&) { p.wait = WaitKind::NextFrame; }
void SetWait(RoutinePromiseBase& p, const WaitForEndOfFrame&) { p.wait = WaitKind::EndOfFrame; }
void SetWait(RoutinePromiseBase& p, const WaitForFixedUpdate&) { p.wait = WaitKind::FixedUpdate; }
void SetWait(RoutinePromiseBase& p, const WaitForSeconds& w) {
    p.wait = WaitKind::Seconds;
    p.until = Time::timeAsDouble() + w.seconds;
}
void SetWait(RoutinePromiseBase& p, const WaitForSecondsRealtime& w) {
    p.wait = WaitKind::Realtime;
    p.until = Time::unscaledTimeAsDouble() + w.seconds;
}
void SetWait(RoutinePromiseBase& p, const WaitUntil& w) {
    p.wait = WaitKind::Until;
    p.condition = w.condition;
}
void SetWait(RoutinePromiseBase& p, const WaitWhile& w) {
    p.wait = WaitKind::Until;
    auto c = w.condition;
    // Turned into an Until wait by negation; an empty condition ends the wait on the next frame.
    p.condition = [c] { return !c || !c(); };
}

ChildAwaiter StartChild(RoutinePromiseBase& parent, Coroutine&& routine) {
    auto self = parent.self.lock();
    Component* owner = self ? self->owner : nullptr;
    // The child takes its parent's owner and name, so stopping by name reaches both. It has
    // already run to its first wait when Start returns.
    CoroutineHandle h = Coroutines::Start(std::move(routine), owner, self ? self->name : std::string());
    auto child = h.lock();
    if (child && self) self->children.push_back(child);
    return ChildAwaiter{&parent, child};
}

namespace {
std::shared_ptr<RoutineState> Register(std::coroutine_handle<> h, RoutinePromiseBase* promise, Component* owner,
                                       std::string name) {
    auto st = std::make_shared<RoutineState>();
    st->handle = h;
    st->promise = promise;
    st->owner = owner;
    st->name = std::move(name);
    st->id = S().nextId++;
    // A weak link: the state owns the frame that holds this promise, so a strong one would keep
    // both alive for good.
    promise->self = st;
    S().routines.push_back(st);
    return st;
}
}  // namespace

std::shared_ptr<RoutineState> StartFrame(std::coroutine_handle<> h, RoutinePromiseBase* promise,
                                         std::function<void()> onStop) {
    Component* owner = S().current ? S().current->owner : nullptr;
    auto st = Register(h, promise, owner, {});
    // Set before the first resume, since the routine may be stopped during it.
    st->onStop = std::move(onStop);
    Resume(st);
    return st;
}

RoutineState* CurrentRoutine() { return S().current; }
RoutineState* SwapCurrentRoutine(RoutineState* routine) { return std::exchange(S().current, routine); }

}  // namespace detail

CoroutineHandle Coroutines::Start(Coroutine routine, Component* owner, std::string name) {
    // Ownership of the frame moves from the Coroutine to the state, so that only one of them
    // destroys it.
    auto h = routine.release();
    if (!h) return {};
    auto st = detail::Register(h, &h.promise(), owner, std::move(name));
    Resume(st);
    return CoroutineHandle(st);
}

void Coroutines::Stop(const CoroutineHandle& handle) { StopState(handle.lock()); }

namespace {
bool NameMatches(const std::string& have, std::string_view want) {
    // "jump*" matches "jump" and "jumpHigh" but not "jum"; a lone "*" matches every name, even an
    // empty one.
    if (!want.empty() && want.back() == '*') {
        auto prefix = want.substr(0, want.size() - 1);
        return have.compare(0, prefix.size(), prefix) == 0;
    }
    return have == want;
}
}  // namespace

void Coroutines::StopNamed(Component* owner, std::string_view name) {
    auto snapshot = S().routines;
    for (auto& st : snapshot)
        if (st->owner == owner && NameMatches(st->name, name)) StopState(st);
}

bool Coroutines::Running(const Component* owner, std::string_view name) {
    for (auto& st : S().routines)
        if (st->owner == owner && !st->done && !st->stopped && NameMatches(st->name, name)) return true;
    return false;
}

void Coroutines::StopAll(Component* owner) {
    // Without this check, a null owner would match and stop all the free routines.
    if (!owner) return;
    auto snapshot = S().routines;
    for (auto& st : snapshot)
        if (st->owner == owner) {
            StopState(st);
            // Handles can keep the state alive longer than the component, so the pointer is
            // cleared rather than left dangling.
            st->owner = nullptr;
        }
}

void Coroutines::StopForDisable(Component* owner) {
    if (!owner) return;
    auto snapshot = S().routines;
    // Kept routines retain their owner, so a later StopAll or StopNamed still finds them.
    for (auto& st : snapshot)
        if (st->owner == owner && !st->keptWhileInactive) {
            StopState(st);
            st->owner = nullptr;
        }
}

int Coroutines::count() {
    int n = 0;
    for (auto& st : S().routines) n += !st->done && !st->stopped;
    return n;
}

void Coroutines::RunFrame() {
    RunPass([](const RoutineState& s) { return FrameReady(s); });
}

void Coroutines::RunFixedUpdate() {
    // No frame check here: with three fixed steps in a frame, a routine that keeps waiting for
    // them resumes three times.
    RunPass([](const RoutineState& s) { return s.promise->wait == WaitKind::FixedUpdate; });
}

void Coroutines::RunEndOfFrame() {
    RunPass([](const RoutineState& s) { return s.promise->wait == WaitKind::EndOfFrame; });
}

void Coroutines::Reset() {
    // While this is set, StopState destroys frames but skips the onStop callbacks, so it must stay
    // up until the loop has finished.
    S().resetting = true;
    auto snapshot = S().routines;
    for (auto& st : snapshot) StopState(st);
    S().routines.clear();
    S().dirty = false;
    S().resetting = false;
}

}  // namespace engine
