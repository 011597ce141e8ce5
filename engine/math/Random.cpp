/*
 * Keeps one four-word generator state and derives numbers, points and rotations from it. NextUInt
 * advances the state; value and the integer Range call it, and the remaining draws go through
 * value. Since the state is shared, the number of draws made by one caller changes what the next
 * one gets, and restoring a saved state replays the same sequence.
 */
#include "engine/math/Random.h"

#include <cmath>
#include <random>

#include "engine/math/Mathf.h"

namespace engine {

namespace {

Random::State MakeState(std::uint32_t seed) {
    // Spread one seed over the four words; never all zero since the last three add 1.
    Random::State s;
    s.s0 = seed;
    // Seed 0 gives the words 0, 1, 1812433254 and so on; unsigned arithmetic wraps by definition.
    s.s1 = s.s0 * 1812433253u + 1u;
    s.s2 = s.s1 * 1812433253u + 1u;
    s.s3 = s.s2 * 1812433253u + 1u;
    return s;
}

Random::State g_state = MakeState(0u);

}  // namespace

void Random::InitState(int seed) {
    // The cast maps negative seeds to distinct values: -1 becomes 4294967295.
    g_state = MakeState(static_cast<std::uint32_t>(seed));
}

void Random::Randomize() {
    std::random_device rd;
    g_state = MakeState(rd());
}

Random::State Random::state() {
    return g_state;
}

void Random::set_state(const State& s) {
    g_state = s;
    if ((s.s0 | s.s1 | s.s2 | s.s3) == 0u) g_state = MakeState(0u);  // all-zero would stick at zero
}

std::uint32_t Random::NextUInt() {
    // The oldest word must be mixed into t before the shift below overwrites it.
    std::uint32_t t = g_state.s0 ^ (g_state.s0 << 11);
    g_state.s0 = g_state.s1;
    g_state.s1 = g_state.s2;
    g_state.s2 = g_state.s3;
    g_state.s3 = g_state.s3 ^ (g_state.s3 >> 19) ^ t ^ (t >> 8);
    return g_state.s3;
}

float Random::value() {
    // 23 bits over 2^23 - 1 steps, so 0 and 1 are both reachable.
    return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f;
}

float Random::Range(float min, float max) {
    float t = value();
    // Blended so t = 0 and t = 1 give min and max exactly; the clamp keeps rounding inside the range.
    float r = min * (1.0f - t) + max * t;
    // Bounds given in reverse are swapped for the clamp, so either order works.
    return min <= max ? Mathf::Clamp(r, min, max) : Mathf::Clamp(r, max, min);
}

int Random::Range(int min, int max) {
    if (min == max) return min;
    // Widened to 64 bits because the distance between two ints can exceed the int range.
    std::int64_t span = static_cast<std::int64_t>(max) - static_cast<std::int64_t>(min);
    if (span > 0) {
        // Range(2, 5) has span 3, so remainders 0 to 2 give 2, 3 or 4.
        return static_cast<int>(min +
                                static_cast<std::int64_t>(NextUInt() % static_cast<std::uint64_t>(span)));
    }
    // Range(5, 2) counts down from min and gives 5, 4 or 3.
    return static_cast<int>(min - static_cast<std::int64_t>(NextUInt() % static_cast<std::uint64_t>(-span)));
}

Vector2 Random::insideUnitCircle() {
    // Draws from the enclosing square until a point lands in the disc, which keeps the density
    // even. The number of generator steps per call therefore varies.
    for (;;) {
        Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 Random::insideUnitSphere() {
    for (;;) {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        Vector3 p = insideUnitSphere();
        float sq = p.sqrMagnitude();
        // Points within 0.01 of the centre are drawn again, as dividing by a tiny length magnifies
        // rounding.
        if (sq > 1e-4f) return p / std::sqrt(sq);
    }
}

Quaternion Random::rotation() {
    float u1 = value(), u2 = value(), u3 = value();
    // The squares of a and b sum to 1, so the four parts already have unit length up to rounding.
    float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    float t2 = 2.0f * Mathf::PI * u2, t3 = 2.0f * Mathf::PI * u3;
    return Quaternion::Normalize({a * std::sin(t2), a * std::cos(t2), b * std::sin(t3), b * std::cos(t3)});
}

}  // namespace engine
