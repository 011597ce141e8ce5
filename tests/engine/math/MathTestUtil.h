/*
 * Comparison helpers for the math tests that return an AssertionResult, so EXPECT_TRUE prints the
 * values when a check fails.
 */
#pragma once

#include <gtest/gtest.h>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

// Component-wise closeness with a reason printed on failure.
inline ::testing::AssertionResult Near3(engine::Vector3 a, engine::Vector3 b, float tol = 1e-4f) {
    // A NaN component fails its comparison and so ends in the failure branch.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Same rotation (q and -q count as the same).
inline ::testing::AssertionResult SameRotation(engine::Quaternion a, engine::Quaternion b,
                                               float tol = 1e-4f) {
    // For unit quaternions the dot product is the cosine of half the angle between them, so the
    // default tolerance lets through about 1.6 degrees. Pass a smaller one for finer checks.
    float d = std::fabs(engine::Quaternion::Dot(a, b));
    if (d >= 1.0f - tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
           << ", " << b.z << ", " << b.w << "), |dot| " << d;
}

// Angles equal modulo 360.
inline ::testing::AssertionResult SameAngle(float a, float b, float tol = 1e-2f) {
    // The remainder can sit just under a full turn, as with 359.999 against 0, so closeness to 360
    // counts too.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    if (d <= tol || 360.0f - d <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}
