/*
 * Collects stateless scalar maths, much of it built on a few primitives. Clamp01 bounds the weight
 * of the interpolators, Repeat wraps values for PingPong and DeltaAngle, and the angle versions of
 * Lerp, MoveTowards and SmoothDamp use DeltaAngle to take the short way round. Their results are
 * not wrapped back into one turn. The trigonometric functions work in radians, so degrees must go
 * through Deg2Rad or Rad2Deg.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

// Scalar helpers. Angles are in degrees unless a name says otherwise.
struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest positive float (a denormal), as the platform's epsilon.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

    // The minimum wins when lo > hi: max(lo, min(x, hi)).
    static constexpr float Clamp(float x, float lo, float hi) {
        // For NaN the comparison is false, so t becomes hi and Clamp01(NaN) is 1; ClampFinite is
        // the one that catches such input.
        float t = x < hi ? x : hi;
        return lo > t ? lo : t;
    }
    static constexpr int Clamp(int x, int lo, int hi) {
        int t = x < hi ? x : hi;
        return lo > t ? lo : t;
    }
    static constexpr float Clamp01(float x) { return Clamp(x, 0.0f, 1.0f); }
    // Clamp for values from outside (settings, files, peers): a NaN or infinity gives `fallback`.
    static constexpr float ClampFinite(float x, float lo, float hi, float fallback) {
        return x - x == 0.0f ? Clamp(x, lo, hi) : fallback;  // x - x is NaN only for NaN and infinities
    }

    static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static constexpr float InverseLerp(float a, float b, float v) {
        // Equal ends would divide by zero, so they give 0. A falling range works: a = 10, b = 0, v
        // = 2.5 gives 0.75.
        return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
    }

    static constexpr float Abs(float x) { return x < 0.0f ? -x : x; }
    static constexpr int Abs(int x) { return x < 0 ? -x : x; }
    static constexpr float Min(float a, float b) { return a < b ? a : b; }
    static constexpr float Max(float a, float b) { return a > b ? a : b; }
    static constexpr int Min(int a, int b) { return a < b ? a : b; }
    static constexpr int Max(int a, int b) { return a > b ? a : b; }
    // Sign(0) is +1.
    static constexpr float Sign(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

    static float Sqrt(float x) { return std::sqrt(x); }
    static float Pow(float x, float p) { return std::pow(x, p); }
    static float Exp(float x) { return std::exp(x); }
    static float Log(float x) { return std::log(x); }
    static float Log(float x, float base) { return std::log(x) / std::log(base); }
    static float Log10(float x) { return std::log10(x); }
    static float Sin(float r) { return std::sin(r); }
    static float Cos(float r) { return std::cos(r); }
    static float Tan(float r) { return std::tan(r); }
    static float Asin(float x) { return std::asin(x); }
    static float Acos(float x) { return std::acos(x); }
    static float Atan(float x) { return std::atan(x); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }

    static float Floor(float x) { return std::floor(x); }
    static float Ceil(float x) { return std::ceil(x); }
    // Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
    static float Round(float x) { return std::nearbyint(x); }
    // The rounded value must fit an int, since the cast is undefined for NaN and out-of-range
    // values; the same holds for the two functions below.
    static int RoundToInt(float x) { return static_cast<int>(std::nearbyint(x)); }
    static int FloorToInt(float x) { return static_cast<int>(std::floor(x)); }
    static int CeilToInt(float x) { return static_cast<int>(std::ceil(x)); }

    static bool Approximately(float a, float b) {
        // The tolerance grows with the larger value, about 0.001 near 1000. Close to zero only the
        // tiny Epsilon term is left, so 0 and 1e-7 count as different; that term also lets 0 match
        // 0 under the strict comparison.
        return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
    }

    // Wraps t into [0, length).
    static float Repeat(float t, float length) {
        // floor rather than truncation brings negatives up: -30 with length 360 gives -30 + 360 =
        // 330. The clamp catches rounding error from the division. length must not be 0.
        return Clamp(t - std::floor(t / length) * length, 0.0f, length);
    }
    // Bounces t between 0 and length.
    static float PingPong(float t, float length) {
        // One period is there and back: with length 3, t = 5 stays 5 in a period of 6 and gives 3
        // - |5 - 3| = 1.
        t = Repeat(t, length * 2.0f);
        return length - Abs(t - length);
    }

    // Shortest signed difference between two angles, in (-180, 180].
    static float DeltaAngle(float current, float target) {
        float delta = Repeat(target - current, 360.0f);
        // From 10 to 350 the wrapped difference is 340, which becomes -20; exactly 180 stays
        // positive.
        if (delta > 180.0f) delta -= 360.0f;
        return delta;
    }
    // Halfway from 350 to 10 is 360, not 0.
    static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

    static float MoveTowards(float current, float target, float maxDelta) {
        // Landing exactly on the target avoids stepping back and forth around it. A negative
        // maxDelta moves away from the target.
        if (Abs(target - current) <= maxDelta) return target;
        return current + Sign(target - current) * maxDelta;
    }
    static float MoveTowardsAngle(float current, float target, float maxDelta) {
        float delta = DeltaAngle(current, target);
        // Returns target as given: from 350 towards 10 by 30 gives 10, not 370, while by 5 it
        // gives 355.
        if (-maxDelta < delta && delta < maxDelta) return target;
        return MoveTowards(current, current + delta, maxDelta);
    }

    static float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        // 3t^2 - 2t^3 is flat at both ends, so the blend starts and stops gently: 0.25 becomes
        // 0.15625.
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }

    // Critically damped spring towards target; velocity is carried between calls.
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime);
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                            float deltaTime) {
        return SmoothDamp(current, target, currentVelocity, smoothTime, Infinity, deltaTime);
    }
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                                 float maxSpeed, float deltaTime) {
        // Puts target within half a turn of current: from 350 to 10, the spring is pulled towards
        // 370.
        target = current + DeltaAngle(current, target);
        return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
    }
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                                 float deltaTime) {
        return SmoothDampAngle(current, target, currentVelocity, smoothTime, Infinity, deltaTime);
    }

    // 2D gradient noise, about 0.5 on average, roughly in [0, 1].
    static float PerlinNoise(float x, float y);

    // v & (v - 1) clears the lowest set bit, leaving 0 for a single bit: 8 & 7 = 0, but 6 & 5 = 4.
    // The v > 0 test rules out 0, which would pass otherwise.
    static constexpr bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
    static int ClosestPowerOfTwo(int v);
    static int NextPowerOfTwo(int v);

    // sRGB transfer curve, per channel.
    static float GammaToLinearSpace(float c);
    static float LinearToGammaSpace(float c);
};

}  // namespace engine
