/*
 * Runs the life of a tween: settings, delay, start, loops, completion and kill. Advance moves a
 * free tween by a time step, while a parent sequence drives a nested one through SeekNested; both
 * start it with EnsureStarted and then call SeekTotal, which works out the loop and position,
 * calls Render and fires the callbacks. Callbacks may kill the tween, so active_ is tested again
 * after them. The setters return shared_from_this(), so a tween must already be owned by a shared
 * pointer when they are called.
 */
#include "engine/tween/Tween.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/tween/Tweens.h"

namespace engine {

// These defaults are copied now, so later changes to them do not reach this tween. The default
// ease differs: EaseValue looks it up at each call.
Tween::Tween() {
    autoKill_ = Tweens::defaultAutoKill();
    playing_ = Tweens::defaultAutoPlay();
}

Tween::~Tween() = default;

// Also clears any curve, overshoot and period left by an earlier SetEase.
TweenPtr Tween::SetEase(Ease ease) {
    ease_ = ease;
    curve_.reset();
    overshoot_ = EaseFunctions::kDefaultOvershoot;
    period_ = 0.0f;
    return shared_from_this();
}
TweenPtr Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) {
    ease_ = ease;
    curve_.reset();
    overshoot_ = overshootOrAmplitude;
    period_ = period;
    return shared_from_this();
}
TweenPtr Tween::SetEase(const AnimationCurve& curve) {
    ease_ = Ease::Curve;
    curve_ = curve;
    return shared_from_this();
}
// delay_ keeps the full delay for Restart and SeekNested; delayLeft_ is the part that Advance
// counts down.
TweenPtr Tween::SetDelay(float seconds) {
    if (!started_) {
        delay_ = std::max(0.0f, seconds);
        delayLeft_ = delay_;
    }
    return shared_from_this();
}
// Any negative count becomes -1, meaning endless, and 0 becomes 1. A nested tween gets 1 instead
// of endless, and its loops are fixed once it has started.
TweenPtr Tween::SetLoops(int loops, LoopType type) {
    if (!started_ || !nested_) {
        loops_ = loops < 0 ? -1 : std::max(1, loops);
        if (nested_ && loops_ < 0) loops_ = 1;
        loopType_ = type;
    }
    return shared_from_this();
}
TweenPtr Tween::SetId(std::string id) {
    id_ = std::move(id);
    return shared_from_this();
}
TweenPtr Tween::SetTarget(Object* target) {
    target_ = target;
    // Remembers that a target was given, so targetLost can tell a destroyed target from a tween
    // that had none.
    hasTarget_ = target != nullptr;
    return shared_from_this();
}
TweenPtr Tween::SetUpdate(bool unscaledTime) {
    unscaled_ = unscaledTime;
    return shared_from_this();
}
TweenPtr Tween::SetAutoKill(bool autoKill) {
    autoKill_ = autoKill;
    return shared_from_this();
}
TweenPtr Tween::SetTimeScale(float scale) {
    timeScale = scale;
    return shared_from_this();
}
TweenPtr Tween::SetRelative(bool relative) {
    if (!started_) relative_ = relative;
    return shared_from_this();
}
TweenPtr Tween::SetSnapping(bool snapping) {
    snapping_ = snapping;
    return shared_from_this();
}
TweenPtr Tween::SetSpeedBased(bool speedBased) {
    if (!started_) speedBased_ = speedBased;
    return shared_from_this();
}
TweenPtr Tween::From(bool) {
    return shared_from_this();
}

TweenPtr Tween::OnStart(TweenCallback cb) {
    onStart_ = std::move(cb);
    return shared_from_this();
}
TweenPtr Tween::OnPlay(TweenCallback cb) {
    onPlay_ = std::move(cb);
    return shared_from_this();
}
TweenPtr Tween::OnUpdate(TweenCallback cb) {
    onUpdate_ = std::move(cb);
    return shared_from_this();
}
TweenPtr Tween::OnStepComplete(TweenCallback cb) {
    onStepComplete_ = std::move(cb);
    return shared_from_this();
}
TweenPtr Tween::OnComplete(TweenCallback cb) {
    onComplete_ = std::move(cb);
    return shared_from_this();
}
TweenPtr Tween::OnKill(TweenCallback cb) {
    onKill_ = std::move(cb);
    return shared_from_this();
}

Object* Tween::target() const {
    return target_.get();
}
bool Tween::targetLost() const {
    return hasTarget_ && !target_.get();
}

void Tween::Fire(const TweenCallback& cb) {
    if (!cb) return;
    // Keep this tween alive while user code runs (it may kill or drop it).
    TweenPtr keep = shared_from_this();
    cb();
}

// active_ is cleared before the callback, so a Kill from inside onKill_ returns at once and the
// callback runs one time at most.
void Tween::MarkKilled(bool runCallback) {
    if (!active_) return;
    active_ = false;
    playing_ = false;
    if (runCallback) Fire(onKill_);
}

float Tween::Duration(bool includeLoops) const {
    float d = LoopDuration();
    if (!includeLoops) return d;
    if (loops_ < 0) return std::numeric_limits<float>::infinity();
    return d * static_cast<float>(loops_);
}

float Tween::Elapsed(bool includeLoops) const {
    return includeLoops ? total_ : position_;
}

float Tween::ElapsedPercentage(bool includeLoops) const {
    float d = Duration(includeLoops);
    // An endless tween reports 0 and one without length reports 1, which avoids dividing by
    // infinity or zero.
    if (!(d > 0.0f) || std::isinf(d)) return d > 0.0f ? 0.0f : 1.0f;
    return Elapsed(includeLoops) / d;
}

// Counts an endless tween as one loop to keep a sequence's length finite. A delay of 0.5 with
// three loops of 2 s gives 6.5.
float Tween::FullDurationWithDelay() const {
    const float d = LoopDuration();
    return delay_ + d * static_cast<float>(loops_ < 0 ? 1 : loops_);
}

float Tween::EaseValue(float t) const {
    if (ease_ == Ease::Curve && curve_) return EaseFunctions::Evaluate(*curve_, t);
    Ease e = ease_ == Ease::Unset ? Tweens::defaultEase() : ease_;
    // Falls back to OutQuad when the default is itself Unset, or when a curve is asked for but
    // none is set.
    if (e == Ease::Unset || e == Ease::Curve) e = Ease::OutQuad;
    return EaseFunctions::Evaluate(e, t, overshoot_, period_);
}

// started_ is set first so that a callback cannot start the tween twice. onPlay_ comes before
// onStart_, and a failed Startup kills the tween without onKill_.
bool Tween::EnsureStarted() {
    if (started_) return active_;
    started_ = true;
    if (!Startup()) {
        MarkKilled(false);
        return false;
    }
    if (!playedOnce_) {
        playedOnce_ = true;
        Fire(onPlay_);
    }
    Fire(onStart_);
    return active_;
}

void Tween::Advance(float dt) {
    if (!active_ || !playing_ || nested_) return;
    if (targetLost()) {
        MarkKilled(false);  // the target is gone: die quietly
        return;
    }
    if (delayLeft_ > 0.0f) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0.0f) return;
        // The time left over after the delay goes into the animation: with 0.1 s to wait and a
        // step of 0.25 s, 0.15 s is played.
        dt = -delayLeft_;
        delayLeft_ = 0.0f;
    }
    if (!EnsureStarted()) return;
    SeekTotal(total_ + dt, true);
}

// total is time across all loops, without the delay. With three loops of 2 s, 5 means loop 2 at
// position 1, and 6 means loop 2 at position 2, not the start of a fourth loop.
void Tween::SeekTotal(float total, bool fromUpdate) {
    if (!active_) return;
    const float d = LoopDuration();
    const int loops = loops_ < 0 && nested_ ? 1 : loops_;
    const bool endless = loops < 0;
    if (!(d > 0.0f)) {
        // Nothing to animate over: the end state at once.
        total_ = 0.0f;
        position_ = 0.0f;
        Render(0.0f, 0, true);
        if (fromUpdate) Fire(onUpdate_);
        if (!complete_ && active_) {
            complete_ = true;
            Fire(onStepComplete_);
            Fire(onComplete_);
            if (autoKill_ && !nested_ && active_) MarkKilled(true);
        }
        return;
    }
    const float full = endless ? std::numeric_limits<float>::infinity() : d * static_cast<float>(loops);
    total = std::clamp(total, 0.0f, full);
    int targetLoop;
    float pos;
    if (total >= full) {
        targetLoop = loops - 1;
        pos = d;
    } else {
        targetLoop = static_cast<int>(std::floor(total / d));
        pos = total - static_cast<float>(targetLoop) * d;
    }
    if (targetLoop < loop_) {
        // Seeking back across loops: replay the loop starts without showing them.
        OnRewind();
        loop_ = 0;
        while (loop_ < targetLoop) OnLoopRestart(++loop_);
    }
    // Has to be read before total_ is overwritten below.
    const bool forward = total >= total_;
    int guard = 0;
    // Shows the end of each loop passed over, so a long step still fires onStepComplete_ for it;
    // guard limits the work of one call.
    while (loop_ < targetLoop && active_) {
        Render(d, loop_, true);
        Fire(onStepComplete_);
        if (!active_) return;
        OnLoopRestart(++loop_);
        if (++guard > 100000) break;
    }
    position_ = pos;
    total_ = total;
    // Seeking back from the end lets the tween complete again later.
    if (total < full) complete_ = false;
    Render(pos, loop_, forward);
    if (!active_) return;
    if (fromUpdate) Fire(onUpdate_);
    if (total >= full && !complete_ && active_) {
        // Set before the callbacks, so a seek to the end from inside them does not complete the
        // tween twice.
        complete_ = true;
        Fire(onStepComplete_);
        Fire(onComplete_);
        if (autoKill_ && !nested_ && active_) MarkKilled(true);
    }
}

// local counts from the item's start in the sequence and includes the delay: with a delay of 0.5,
// local 2 plays 1.5. Before the delay is over, a tween that has already moved goes back to its
// start.
void Tween::SeekNested(float local) {
    if (!active_) return;
    const float t = local - delay_;
    if (t < 0.0f) {
        if (started_ && (total_ > 0.0f || complete_)) SeekTotal(0.0f, false);
        return;
    }
    if (!EnsureStarted()) return;
    const float d = LoopDuration();
    const float full = d * static_cast<float>(loops_ < 0 ? 1 : loops_);
    // Without this a finished child would render and fire onUpdate_ on each later step of its
    // sequence.
    if (complete_ && t >= full) return;  // already at the end
    SeekTotal(std::min(t, full), true);
}

void Tween::Play() {
    if (!active_ || playing_) return;
    playing_ = true;
    // Before the first start nothing fires here, because EnsureStarted will fire onPlay_ itself.
    if (playedOnce_) Fire(onPlay_);
}

void Tween::Pause() {
    playing_ = false;
}

void Tween::TogglePause() {
    if (playing_)
        Pause();
    else
        Play();
}

// A started tween stays started, so Startup and onStart_ do not run again. A killed tween cannot
// be restarted; turn auto-kill off to reuse one after it completes.
void Tween::Restart(bool includeDelay) {
    if (!active_ || nested_) return;
    if (started_) {
        OnRewind();
        loop_ = 0;
        complete_ = false;
        total_ = 0.0f;
        position_ = 0.0f;
        Render(0.0f, 0, false);
    }
    delayLeft_ = includeDelay ? delay_ : 0.0f;
    playing_ = true;
}

void Tween::Complete() {
    if (!active_ || nested_ || complete_) return;
    delayLeft_ = 0.0f;
    if (!EnsureStarted()) return;
    // Handled apart because an infinite total has no last loop for SeekTotal to land on.
    if (loops_ < 0) {
        // An endless tween ends with its current loop.
        const float d = LoopDuration();
        Render(d, loop_, true);
        complete_ = true;
        Fire(onStepComplete_);
        Fire(onComplete_);
        if (autoKill_ && active_) MarkKilled(true);
        return;
    }
    SeekTotal(Duration(true), false);
}

// Complete may already have killed the tween through auto-kill; MarkKilled then does nothing, so
// onKill_ is not repeated.
void Tween::Kill(bool complete) {
    if (!active_ || nested_) return;
    if (complete) Complete();
    MarkKilled(true);
}

// time counts across loops and skips any delay. Reaching the end can complete and auto-kill the
// tween, so active_ is tested before the play state is changed.
void Tween::Goto(float time, bool andPlay) {
    if (!active_ || nested_) return;
    delayLeft_ = 0.0f;
    if (!EnsureStarted()) return;
    SeekTotal(time, false);
    if (!active_) return;
    if (andPlay)
        Play();
    else
        playing_ = false;
}

}  // namespace engine
