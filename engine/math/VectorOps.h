/*
 * Implements smoothing, stepping, length limiting and projection for a type V that supplies the
 * arithmetic operators, sqrMagnitude(), Dot, zero and ClampMagnitude. SmoothDamp gets its clamp
 * through V, and its velocity reference carries the motion from one call to the next.
 */
#pragma once

#include <cmath>

#include "engine/math/Mathf.h"

// Operations shared by the float vector types, written once over the type.
namespace engine::vector_ops {

// Shared by the vector SmoothDamps: clamp the change by length, stop at the target rather than overshoot.
template <typename V>
inline V SmoothDamp(V current, V target, V& currentVelocity, float smoothTime, float maxSpeed,
                    float deltaTime) {
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x) without calling it: x = 1 gives 1 / 2.715, about 0.368.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    V change = current - target;
    V originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    change = V::ClampMagnitude(change, maxChange);
    // Moves the working target to match the clamped change; originalTo keeps the real one for the
    // overshoot test.
    target = current - change;
    V temp = (currentVelocity + change * omega) * deltaTime;
    currentVelocity = (currentVelocity - temp * omega) * e;
    V output = target + (change + temp) * e;
    // A positive product means output lies beyond the real target as seen from current.
    if (V::Dot(originalTo - current, output - originalTo) > 0.0f) {
        output = originalTo;
        currentVelocity = V::zero();
    }
    return output;
}

template <typename V>
inline V MoveTowards(V current, V target, float maxDistanceDelta) {
    V to = target - current;
    float sq = to.sqrMagnitude();
    // The zero test prevents a division by zero when maxDistanceDelta is negative.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + to / std::sqrt(sq) * maxDistanceDelta;
}

template <typename V>
inline V ClampMagnitude(V v, float maxLength) {
    float sq = v.sqrMagnitude();
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}

template <typename V>
inline V Project(V v, V onNormal) {
    float sq = V::Dot(onNormal, onNormal);
    if (sq < 1e-30f) return V::zero();
    return onNormal * (V::Dot(v, onNormal) / sq);
}

}  // namespace engine::vector_ops
