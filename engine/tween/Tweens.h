#pragma once
// The tween library: makes tweens and sequences, advances them once per frame (after the
// Update step), and finds them by target or id. Settings (default ease, automatic play,
// automatic kill, global time scale) apply to tweens made after they change.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tweener.h"

namespace engine {

class Tweens {
public:
    // A tween of any value through a getter and a setter.
    template <class T>
    static std::shared_ptr<Tweener<T>> To(std::function<T()> getter, std::function<void(T)> setter, T end,
                                          float duration) {
        auto t =
            std::shared_ptr<Tweener<T>>(new Tweener<T>(std::move(getter), std::move(setter), end, duration));
        Add(t);
        return t;
    }
    static SequencePtr NewSequence();
    // Calls `cb` after `delay` seconds (a tween with nothing to animate).
    static TweenPtr DelayedCall(float delay, TweenCallback cb, bool unscaledTime = false);

    // ---- look-ups and control by target or id; answer how many tweens were affected ----
    static int Kill(const Object* target, bool complete = false);
    static int Kill(std::string_view id, bool complete = false);
    static int KillAll(bool complete = false);
    static int Complete(const Object* target);
    static int Pause(const Object* target);
    static int Play(const Object* target);
    static bool IsTweening(const Object* target, bool alsoPaused = false);
    static bool IsTweening(std::string_view id, bool alsoPaused = false);
    static std::vector<TweenPtr> TweensOf(const Object* target);
    static int TotalActiveTweens();

    // ---- settings ----
    static Ease defaultEase();
    static void set_defaultEase(Ease ease);
    // New tweens and sequences play by themselves (else they wait for Play()).
    static bool defaultAutoPlay();
    static void set_defaultAutoPlay(bool on);
    static bool defaultAutoKill();
    static void set_defaultAutoKill(bool on);
    static float timeScale();
    static void set_timeScale(float scale);

    // ---- shakes and punches: offsets from the value at start, back to it at the end ----
    // Key offsets of a shake: `vibrato` per second, each `strength` (per axis) in a direction
    // turned up to `randomness` degrees from the opposite of the last, fading out if asked.
    static std::vector<Vector3> ShakeOffsets(float duration, Vector3 strength, int vibrato, float randomness,
                                             bool fadeOut);
    // Key offsets of a punch: out along `punch`, back past the start by `elasticity`, shrinking.
    static std::vector<Vector3> PunchOffsets(float duration, Vector3 punch, int vibrato, float elasticity);
    // A path through key offsets, for Tweener::SetPath.
    static Vector3 PathOffset(const std::vector<Vector3>& keys, float t);
    static void SetRandomSeed(std::uint32_t seed);

    // The frame step (the loop calls it after Update; tests without a loop may call it).
    static void Update(float deltaTime, float unscaledDeltaTime);
    static void EnsureRegistered();
    static void Reset();

private:
    static void Add(const TweenPtr& tween);
};

}  // namespace engine
