#pragma once
// One animation on the tween timeline: a value tween (Tweener) or a Sequence of them.
// Tweens are owned by the library (Tweens) until they complete or are killed; keep a TweenPtr
// only to control one later. Settings chain:
//
//   engine::Tweens::To(get, set, 1.0f, 0.5f)->SetEase(engine::Ease::OutBack)->SetLoops(-1,
//   engine::LoopType::Yoyo);
//
// Targets are held weakly: a tween whose target object is destroyed dies quietly (no callbacks).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/math/AnimationCurve.h"
#include "engine/tween/Ease.h"

namespace engine {

class Tween;
class Sequence;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;
using TweenCallback = std::function<void()>;

enum class LoopType {
    Restart,      // each loop starts again from the start value
    Yoyo,         // back and forth
    Incremental,  // each loop continues from where the last ended
};

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // ---- settings (chainable) ----
    TweenPtr SetEase(Ease ease);
    TweenPtr SetEase(Ease ease, float overshootOrAmplitude, float period = 0.0f);
    TweenPtr SetEase(const AnimationCurve& curve);
    TweenPtr SetDelay(float seconds);
    // loops: the number of plays (1 plays once); -1 for ever.
    TweenPtr SetLoops(int loops, LoopType type = LoopType::Restart);
    TweenPtr SetId(std::string id);
    TweenPtr SetTarget(Object* target);
    // Unscaled (real) time instead of the scaled frame time.
    TweenPtr SetUpdate(bool unscaledTime);
    TweenPtr SetAutoKill(bool autoKill);
    TweenPtr SetTimeScale(float scale);
    // Value tweens only (ignored by sequences):
    // the end value is added to the start value;
    TweenPtr SetRelative(bool relative = true);
    // values rounded to whole numbers;
    TweenPtr SetSnapping(bool snapping = true);
    // the duration given was a speed in units per second.
    TweenPtr SetSpeedBased(bool speedBased = true);
    // Plays from the given value to the current one (the value jumps there now).
    virtual TweenPtr From(bool relative = false);

    TweenPtr OnStart(TweenCallback cb);
    TweenPtr OnPlay(TweenCallback cb);
    TweenPtr OnUpdate(TweenCallback cb);
    TweenPtr OnStepComplete(TweenCallback cb);
    TweenPtr OnComplete(TweenCallback cb);
    TweenPtr OnKill(TweenCallback cb);

    // ---- control ----
    void Play();
    void Pause();
    void TogglePause();
    // Back to the start (values included) and playing.
    void Restart(bool includeDelay = true);
    // Jumps to the end (an endless tween to the end of its current loop) and completes.
    void Complete();
    // Stops for good; with complete true it first jumps to the end (completion callback runs).
    void Kill(bool complete = false);
    // To a time in seconds (loops included, delay not); paused unless andPlay.
    void Goto(float time, bool andPlay = false);

    // ---- state ----
    bool IsActive() const { return active_; }
    bool IsPlaying() const { return active_ && playing_; }
    bool IsComplete() const { return complete_; }
    bool IsNested() const { return nested_; }
    // One loop (includeLoops false) or all of them (infinity for endless tweens); no delay.
    float Duration(bool includeLoops = true) const;
    float Elapsed(bool includeLoops = true) const;
    float ElapsedPercentage(bool includeLoops = true) const;
    int CompletedLoops() const { return loop_; }
    float delay() const { return delay_; }
    int loops() const { return loops_; }
    const std::string& id() const { return id_; }
    // Null when none was set or it was destroyed.
    Object* target() const;
    bool targetLost() const;
    bool unscaledTime() const { return unscaled_; }
    float timeScale = 1.0f;

protected:
    Tween();
    friend class Tweens;
    friend class Sequence;

    // Captures start values (value tweens); false stops the tween (a lost target).
    virtual bool Startup() { return true; }
    // Shows the state at `position` seconds into loop `loop` (0 .. loop duration).
    virtual void Render(float position, int loop, bool forward) = 0;
    // A loop ended and the next begins.
    virtual void OnLoopRestart(int /*newLoop*/) {}
    // Back to the untouched state before any startup (Restart).
    virtual void OnRewind() {}
    // The loop duration (sequences: their items; speed-based tweens: after startup).
    virtual float LoopDuration() const { return duration_; }

    // Frame step with this tween's own delta.
    void Advance(float dt);
    // Moves to `total` seconds past the delay, firing loop and completion callbacks.
    void SeekTotal(float total, bool fromUpdate);
    // For sequences: moves a nested tween to `local` seconds from its insertion point.
    void SeekNested(float local);
    float FullDurationWithDelay() const;
    bool EnsureStarted();
    float EaseValue(float t) const;
    void Fire(const TweenCallback& cb);
    void MarkKilled(bool runCallback);

    float duration_ = 0.0f;
    float delay_ = 0.0f;
    float delayLeft_ = 0.0f;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = Ease::Unset;
    float overshoot_ = EaseFunctions::kDefaultOvershoot;
    float period_ = 0.0f;
    std::optional<AnimationCurve> curve_;
    std::string id_;
    Ref<Object> target_;
    bool hasTarget_ = false;
    bool unscaled_ = false;
    bool autoKill_ = true;
    bool relative_ = false;
    bool snapping_ = false;
    bool speedBased_ = false;

    bool active_ = true;
    bool playing_ = true;
    bool started_ = false;  // startup done, OnStart fired
    bool playedOnce_ = false;
    bool complete_ = false;
    bool nested_ = false;
    int loop_ = 0;           // completed loops
    float position_ = 0.0f;  // within the current loop
    float total_ = 0.0f;     // past the delay, all loops

    TweenCallback onStart_, onPlay_, onUpdate_, onStepComplete_, onComplete_, onKill_;
};

}  // namespace engine
