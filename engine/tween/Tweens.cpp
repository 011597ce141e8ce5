/*
 * Keeps the library's tweens and settings in one shared state and steps the tweens from the player
 * loop. Adding the first tween registers the frame step and a reset hook; each Update advances the
 * active tweens that are not nested, then sweeps out the rest. Control calls by target or id work
 * on a copy of the list, because callbacks can change it. Shakes and punches are built here as key
 * offsets, which PathOffset reads back as a continuous path.
 */
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"

namespace engine {

namespace {

// A tween with nothing to animate: a timer for delayed calls.
class DelayTween : public Tween {
public:
    explicit DelayTween(float d) {
        duration_ = std::max(0.0f, d);
        ease_ = Ease::Linear;
    }

protected:
    void Render(float, int, bool) override {}
};

struct State {
    std::vector<TweenPtr> tweens;
    Ease defaultEase = Ease::OutQuad;
    bool autoPlay = true;
    bool autoKill = true;
    float timeScale = 1.0f;
    std::mt19937 rng{0x5eed};
    bool registered = false;
};

// Built on first use, so it is ready even when called from another static initialiser.
State& S() {
    static State s;
    return s;
}

template <class Fn>
int ForTarget(const Object* target, Fn fn) {
    // Tweens without a target also answer null, so a null argument would otherwise match all of
    // them.
    if (!target) return 0;
    int n = 0;
    auto list = S().tweens;  // callbacks may add or kill tweens
    // The copy keeps each tween alive through the callbacks. Activity is tested at each turn, so a
    // tween killed by an earlier callback is neither touched nor counted.
    for (auto& t : list)
        if (t->IsActive() && !t->IsNested() && t->target() == target) {
            fn(*t);
            ++n;
        }
    return n;
}

float Rand(float lo, float hi) {
    std::uniform_real_distribution<float> d(lo, hi);
    return d(S().rng);
}

// Picks points in a cube and keeps those inside the unit ball, which favours no direction, as cube
// corners would. Very short vectors are refused before the division, and a fixed axis ends an
// unlucky run of 16 tries.
Vector3 RandomUnit() {
    for (int i = 0; i < 16; ++i) {
        Vector3 v(Rand(-1, 1), Rand(-1, 1), Rand(-1, 1));
        float m = v.magnitude();
        if (m > 0.05f && m <= 1.0f) return v / m;
    }
    return Vector3(1, 0, 0);
}

}  // namespace

void Tweens::EnsureRegistered() {
    // Reset leaves this flag set, so the system is not added twice and tweens do not advance twice
    // a frame.
    if (S().registered) return;
    S().registered = true;
    PlayerLoop::AddSystem(LoopPhase::AfterUpdate, "Tweens",
                          [] { Update(Time::deltaTime(), Time::unscaledDeltaTime()); });
    PlayerLoop::AddResetHook([] { Reset(); });
}

void Tweens::Add(const TweenPtr& tween) {
    EnsureRegistered();
    S().tweens.push_back(tween);
}

SequencePtr Tweens::NewSequence() {
    auto s = std::make_shared<Sequence>();
    Add(s);
    return s;
}

TweenPtr Tweens::DelayedCall(float delay, TweenCallback cb, bool unscaledTime) {
    auto t = std::shared_ptr<Tween>(new DelayTween(delay));
    t->OnComplete(std::move(cb))->SetUpdate(unscaledTime);
    // Started explicitly, so the timer runs even when automatic play is off by default.
    t->Play();
    Add(t);
    return t;
}

void Tweens::Update(float deltaTime, float unscaledDeltaTime) {
    auto& s = S();
    // Tweens made during this step start with the next one.
    const size_t n = s.tweens.size();
    // Goes by index because a callback may add tweens and reallocate the vector; the second test
    // covers a callback that empties it through Reset.
    for (size_t i = 0; i < n && i < s.tweens.size(); ++i) {
        // This copy keeps the tween alive if the list lets go of it during Advance.
        TweenPtr t = s.tweens[i];
        if (!t->IsActive() || t->IsNested()) continue;
        // The scales multiply: 0.02 seconds at tween scale 0.5 and global scale 2 stays 0.02.
        // Unscaled tweens still obey both.
        const float dt = (t->unscaledTime() ? unscaledDeltaTime : deltaTime) * t->timeScale * s.timeScale;
        t->Advance(dt);
    }
    // Swept only after the loop, so indices stay valid while callbacks run. Nested tweens leave
    // the list too, as their sequence moves them.
    s.tweens.erase(std::remove_if(s.tweens.begin(), s.tweens.end(),
                                  [](const TweenPtr& t) { return !t->IsActive() || t->IsNested(); }),
                   s.tweens.end());
}

int Tweens::Kill(const Object* target, bool complete) {
    return ForTarget(target, [&](Tween& t) { t.Kill(complete); });
}

int Tweens::Kill(std::string_view id, bool complete) {
    int n = 0;
    auto list = S().tweens;
    for (auto& t : list)
        if (t->IsActive() && !t->IsNested() && t->id() == id) {
            t->Kill(complete);
            ++n;
        }
    return n;
}

int Tweens::KillAll(bool complete) {
    int n = 0;
    auto list = S().tweens;
    for (auto& t : list)
        if (t->IsActive() && !t->IsNested()) {
            t->Kill(complete);
            ++n;
        }
    return n;
}

int Tweens::Complete(const Object* target) {
    return ForTarget(target, [](Tween& t) { t.Complete(); });
}
int Tweens::Pause(const Object* target) {
    return ForTarget(target, [](Tween& t) { t.Pause(); });
}
int Tweens::Play(const Object* target) {
    return ForTarget(target, [](Tween& t) { t.Play(); });
}

bool Tweens::IsTweening(const Object* target, bool alsoPaused) {
    if (!target) return false;
    // No callback runs here, so the live list can be read without a copy.
    for (auto& t : S().tweens)
        if (t->IsActive() && !t->IsNested() && t->target() == target && (alsoPaused || t->IsPlaying()))
            return true;
    return false;
}

bool Tweens::IsTweening(std::string_view id, bool alsoPaused) {
    for (auto& t : S().tweens)
        if (t->IsActive() && !t->IsNested() && t->id() == id && (alsoPaused || t->IsPlaying())) return true;
    return false;
}

// The pointers returned share ownership, so these tweens outlive their removal from the list.
std::vector<TweenPtr> Tweens::TweensOf(const Object* target) {
    std::vector<TweenPtr> out;
    for (auto& t : S().tweens)
        if (t->IsActive() && !t->IsNested() && target && t->target() == target) out.push_back(t);
    return out;
}

int Tweens::TotalActiveTweens() {
    int n = 0;
    for (auto& t : S().tweens)
        if (t->IsActive() && !t->IsNested()) ++n;
    return n;
}

Ease Tweens::defaultEase() {
    return S().defaultEase;
}
void Tweens::set_defaultEase(Ease ease) {
    // Unset means no choice was made, so it cannot itself serve as the default.
    S().defaultEase = ease == Ease::Unset ? Ease::OutQuad : ease;
}
bool Tweens::defaultAutoPlay() {
    return S().autoPlay;
}
void Tweens::set_defaultAutoPlay(bool on) {
    S().autoPlay = on;
}
bool Tweens::defaultAutoKill() {
    return S().autoKill;
}
void Tweens::set_defaultAutoKill(bool on) {
    S().autoKill = on;
}
float Tweens::timeScale() {
    return S().timeScale;
}
void Tweens::set_timeScale(float scale) {
    // Negative scales become 0, which freezes every tween that Update steps.
    S().timeScale = std::max(0.0f, scale);
}

void Tweens::SetRandomSeed(std::uint32_t seed) {
    S().rng.seed(seed);
}

std::vector<Vector3> Tweens::ShakeOffsets(float duration, Vector3 strength, int vibrato, float randomness,
                                          bool fadeOut) {
    // Half a second at vibrato 10 gives 5 keys. At least 2 keeps one swing plus the return to
    // zero, and keeps count - 1 from being a zero divisor below.
    const int count =
        std::max(2, static_cast<int>(std::lround(std::max(1, vibrato) * std::max(0.0f, duration))));
    randomness = std::clamp(randomness, 0.0f, 180.0f);
    std::vector<Vector3> keys;
    keys.reserve(static_cast<size_t>(count));
    Vector3 dir = RandomUnit();
    for (int i = 0; i < count - 1; ++i) {
        if (i > 0) {
            // Roughly opposite to the last, turned by up to `randomness` degrees.
            Vector3 axis = Vector3::Cross(dir, RandomUnit());
            // The cross product vanishes when the two directions are parallel. The z axis is tried
            // next, and if dir lies along z, the y axis is perpendicular to it.
            if (axis.magnitude() < 1e-3f) axis = Vector3::Cross(dir, Vector3(0, 0, 1));
            if (axis.magnitude() < 1e-3f) axis = Vector3(0, 1, 0);
            dir = Quaternion::AngleAxis(Rand(-randomness, randomness), axis.normalized()) * (-dir);
        }
        // With 5 keys the swings are scaled by 1, 0.75, 0.5 and 0.25.
        const float fade = fadeOut ? static_cast<float>(count - 1 - i) / static_cast<float>(count - 1) : 1.0f;
        keys.push_back(Vector3::Scale(dir, strength) * fade);
    }
    keys.push_back(Vector3::zero());
    return keys;
}

// Even keys go out along the punch and odd ones swing back, scaled by elasticity. A punch of 10
// with 5 keys and elasticity 0.5 gives 10, -3.75, 5, -1.25 and 0; elasticity 0 never passes the
// start.
std::vector<Vector3> Tweens::PunchOffsets(float duration, Vector3 punch, int vibrato, float elasticity) {
    const int count =
        std::max(2, static_cast<int>(std::lround(std::max(1, vibrato) * std::max(0.0f, duration))));
    elasticity = std::clamp(elasticity, 0.0f, 1.0f);
    std::vector<Vector3> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count - 1; ++i) {
        const float decay = static_cast<float>(count - 1 - i) / static_cast<float>(count - 1);
        if (i == 0)
            keys.push_back(punch);
        else if (i % 2 == 1)
            keys.push_back(-punch * (elasticity * decay));
        else
            keys.push_back(punch * decay);
    }
    keys.push_back(Vector3::zero());
    return keys;
}

Vector3 Tweens::PathOffset(const std::vector<Vector3>& keys, float t) {
    if (keys.empty()) return Vector3::zero();
    t = std::clamp(t, 0.0f, 1.0f);
    // The path starts at an implied zero, so n keys make n equal segments. With 4 keys, t 0.625
    // gives f 2.5: halfway from the second key to the third.
    const float f = t * static_cast<float>(keys.size());
    int i = std::min(static_cast<int>(f), static_cast<int>(keys.size()) - 1);
    float local = f - static_cast<float>(i);
    if (t >= 1.0f) return keys.back();
    Vector3 from = i == 0 ? Vector3::zero() : keys[static_cast<size_t>(i - 1)];
    return Vector3::LerpUnclamped(from, keys[static_cast<size_t>(i)], local);
}

// Drops the tweens without calling Kill on them, and reseeds the generator so that shakes repeat
// after a reset.
void Tweens::Reset() {
    auto& s = S();
    s.tweens.clear();
    s.defaultEase = Ease::OutQuad;
    s.autoPlay = true;
    s.autoKill = true;
    s.timeScale = 1.0f;
    s.rng.seed(0x5eed);
}

}  // namespace engine
