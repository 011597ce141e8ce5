/*
 * Pins the numeric conventions of the float and integer vector types: tolerances, handedness,
 * angle signs, clamping and conversions. Most checks compare a static helper with a value worked
 * out by hand, often on inputs just either side of a limit. Vector == is itself tolerant, so
 * EXPECT_EQ on float vectors accepts a tiny distance, while Near3 takes a looser or explicit
 * tolerance for results that pass through roots or trigonometry.
 */
#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector3Int.h"
#include "engine/math/Vector4.h"

namespace engine {
namespace {

TEST(VectorTest, NormalizedIsZeroAtTinyLengths) {
    // The cut-off lies at a length of 1e-5: 0.9e-5 gives the zero vector, while 1.1e-5 on the next
    // line still gives a full unit vector.
    EXPECT_EQ(Vector3(0.9e-5f, 0, 0).normalized().sqrMagnitude(), 0.0f);
    EXPECT_TRUE(Near3(Vector3(1.1e-5f, 0, 0).normalized(), Vector3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(Near3(Vector3(3, 0, 4).normalized(), Vector3(0.6f, 0, 0.8f), 1e-6f));
    Vector3 v(0, 0, 0);
    v.Normalize();
    EXPECT_EQ(v.sqrMagnitude(), 0.0f);
    EXPECT_EQ(Vector2(0.5e-5f, 0).normalized().sqrMagnitude(), 0.0f);
    EXPECT_EQ(Vector4(0, 0, 0, 0.5e-5f).normalized().sqrMagnitude(), 0.0f);
}

TEST(VectorTest, EqualityIsSquaredDistanceUnderOneInTenBillion) {
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3 + 9e-6f));   // 8.1e-11
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3 + 2e-5f));  // 4e-10
    // 1.1e-5 squared is 1.21e-10, just over the 1e-10 limit.
    EXPECT_TRUE(Vector3(0, 0, 0) != Vector3(0, 1.1e-5f, 0));
    EXPECT_TRUE(Vector2(1, 1) == Vector2(1, 1 + 5e-6f));
    EXPECT_TRUE(Vector4(1, 1, 1, 1) != Vector4(1, 1, 1, 1.1f));
}

TEST(VectorTest, AxesAndCrossFollowTheLeftHandedFrame) {
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    EXPECT_EQ(Vector3::Cross(Vector3::forward(), Vector3::right()), Vector3::up());
    // 1*4 - 2*5 + 3*6 = 12.
    EXPECT_EQ(Vector3::Dot(Vector3(1, 2, 3), Vector3(4, -5, 6)), 12.0f);
    EXPECT_EQ(-Vector3::left(), Vector3::right());
    EXPECT_EQ(Vector3(1, 2, 3)[2], 3.0f);
    EXPECT_EQ(2.0f * Vector3(1, 2, 3) - Vector3(1, 1, 1) / 2.0f, Vector3(1.5f, 3.5f, 5.5f));
}

TEST(VectorTest, AnglesAndSignedAngles) {
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward(), Vector3::right()), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3(1, 0, 0), Vector3(1, 1, 0)), 45.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward(), Vector3::back()), 180.0f);
    // A zero vector has no direction; the angle is defined as 0, so callers don't get NaN from a
    // division by zero length.
    EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0.0f);
    // Positive about up turns forward toward right.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f);
    // In 2D the positive sense is counter-clockwise, from +x toward +y.
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f);
    EXPECT_FLOAT_EQ(Vector2::Angle(Vector2(1, 0), Vector2(-1, 0)), 180.0f);
}

TEST(VectorTest, ProjectionsReflectionAndClamps) {
    // The vector projected on need not be unit length: the dot product 8 over the squared length 4
    // gives 2, and 2 * (0, 2, 0) is (0, 4, 0). ProjectOnPlane keeps the remainder, (3, 0, 5).
    EXPECT_TRUE(Near3(Vector3::Project(Vector3(3, 4, 5), Vector3(0, 2, 0)), Vector3(0, 4, 0)));
    EXPECT_TRUE(Near3(Vector3::ProjectOnPlane(Vector3(3, 4, 5), Vector3(0, 2, 0)), Vector3(3, 0, 5)));
    // Projecting on a zero vector yields zero rather than dividing by its squared length.
    EXPECT_EQ(Vector3::Project(Vector3(3, 4, 5), Vector3::zero()), Vector3::zero());
    EXPECT_TRUE(Near3(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up()), Vector3(1, 1, 0)));
    // Length 50 is scaled by 5/50; the shorter vector on the next line must come back unchanged,
    // not stretched to 5.
    EXPECT_TRUE(Near3(Vector3::ClampMagnitude(Vector3(0, 30, 40), 5), Vector3(0, 3, 4)));
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 3, 0), 5), Vector3(0, 3, 0));
    EXPECT_TRUE(Near3(Vector3::MoveTowards(Vector3::zero(), Vector3(0, 0, 10), 4), Vector3(0, 0, 4)));
    // The step of 4 exceeds the remaining distance of 1, so the result is the target itself and
    // never beyond it.
    EXPECT_EQ(Vector3::MoveTowards(Vector3(0, 0, 9), Vector3(0, 0, 10), 4), Vector3(0, 0, 10));
    // Lerp clamps t = 2 to 1 and stops at the end point; LerpUnclamped carries on to 20.
    EXPECT_EQ(Vector3::Lerp(Vector3::zero(), Vector3(10, 0, 0), 2.0f), Vector3(10, 0, 0));
    EXPECT_EQ(Vector3::LerpUnclamped(Vector3::zero(), Vector3(10, 0, 0), 2.0f), Vector3(20, 0, 0));
    EXPECT_EQ(Vector3::Scale(Vector3(1, 2, 3), Vector3(2, 3, 4)), Vector3(2, 6, 12));
    EXPECT_EQ(Vector3::Min(Vector3(1, 5, 3), Vector3(2, 3, 4)), Vector3(1, 3, 3));
    EXPECT_EQ(Vector3::Max(Vector3(1, 5, 3), Vector3(2, 3, 4)), Vector3(2, 5, 4));
    EXPECT_FLOAT_EQ(Vector3::Distance(Vector3(1, 1, 1), Vector3(1, 4, 5)), 5.0f);
    EXPECT_EQ(Vector2(2, 3) * Vector2(4, 5), Vector2(8, 15));
}

TEST(VectorTest, SlerpAndRotateTowardsKeepLength) {
    const float s = 0.70710678f;
    EXPECT_TRUE(Near3(Vector3::Slerp(Vector3::right(), Vector3::forward(), 0.5f), Vector3(s, 0, s)));
    // Length interpolates linearly: 1 -> 3 gives 2 at the midpoint.
    EXPECT_TRUE(Near3(Vector3::Slerp(Vector3::right(), Vector3(0, 0, 3), 0.5f), Vector3(2 * s, 0, 2 * s)));
    // The third argument is the largest turn in radians, the fourth the largest change of length.
    // An eighth of a turn covers half of the 90 degrees, and a length change of 0 keeps the result
    // at unit length.
    EXPECT_TRUE(Near3(Vector3::RotateTowards(Vector3::forward(), Vector3::right(), Mathf::PI / 4, 0),
                      Vector3(s, 0, s)));
    // 10 radians is more than enough, so the direction lands on right without passing it, while
    // the length moves from 1 toward 2 by at most 0.5.
    EXPECT_TRUE(Near3(Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 2, 10, 0.5f),
                      Vector3(1.5f, 0, 0)));
}

TEST(VectorTest, SmoothDampMatchesTheScalarSpringAlongALine) {
    // Along one axis the vector spring is the scalar one.
    Vector3 pos(0, 0, 0), vel;
    // The velocities are updated by each call and fed back into the next; resetting them inside
    // the loop would restart the spring at every step. Ten steps of 0.02 cover 0.2 seconds.
    float x = 0, v = 0;
    for (int i = 0; i < 10; ++i) {
        pos = Vector3::SmoothDamp(pos, Vector3(0, 10, 0), vel, 0.3f, 0.02f);
        x = Mathf::SmoothDamp(x, 10, v, 0.3f, 0.02f);
    }
    EXPECT_NEAR(pos.y, 3.838240689649732, 1e-4);
    EXPECT_NEAR(pos.y, x, 1e-5);
    EXPECT_NEAR(vel.y, v, 1e-4);
    // Overshoot clamp: stop on the target.
    Vector3 fast(0, 0, 1000);
    // At speed 1000 the spring would shoot past the target 1 unit away. The clamp must also clear
    // the velocity, or the next step would leave the target again.
    EXPECT_EQ(Vector3::SmoothDamp(Vector3(0, 0, 9), Vector3(0, 0, 10), fast, 0.3f, 0.1f), Vector3(0, 0, 10));
    EXPECT_EQ(fast, Vector3::zero());
}

TEST(VectorTest, ConversionsAndIntegerVectors) {
    // These conversions are implicit: widening fills the new component with 0, and narrowing to
    // Vector2 drops z.
    Vector3 v3 = Vector2(1, 2);
    EXPECT_EQ(v3, Vector3(1, 2, 0));
    Vector2 v2 = Vector3(4, 5, 6);
    EXPECT_EQ(v2, Vector2(4, 5));
    Vector4 v4 = Vector3(1, 2, 3);
    EXPECT_EQ(v4, Vector4(1, 2, 3, 0));

    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(Vector3Int::RoundToInt(Vector3(2.5f, 3.5f, -0.6f)), Vector3Int(2, 4, -1));
    // Floor goes toward negative infinity, not toward zero: -0.5 gives -1. Ceil on the next line
    // takes -0.1 up to 0.
    EXPECT_EQ(Vector3Int::FloorToInt(Vector3(-0.5f, 1.9f, 2)), Vector3Int(-1, 1, 2));
    EXPECT_EQ(Vector2Int::CeilToInt(Vector2(0.1f, -0.1f)), Vector2Int(1, 0));
    EXPECT_EQ(Vector3Int(1, 2, 3) + Vector3Int(1, 1, 1) * 2, Vector3Int(3, 4, 5));
    Vector3 f = Vector3Int(1, 2, 3);
    EXPECT_EQ(f, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(Vector2Int::Distance(Vector2Int(0, 0), Vector2Int(3, 4)), 5.0f);
    Vector2Int c(10, -10);
    // Clamp changes the vector in place, one component at a time: 10 comes down to 5 and -10 comes
    // up to 0.
    c.Clamp(Vector2Int(0, 0), Vector2Int(5, 5));
    EXPECT_EQ(c, Vector2Int(5, 0));
}

}  // namespace
}  // namespace engine
