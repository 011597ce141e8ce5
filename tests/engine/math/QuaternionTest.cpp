/*
 * Checks rotations as quaternions: building them from angles, axes and directions, reading them
 * back, blending them and combining them. The first two tests fix the sign and order of the Euler
 * angles, and much of the rest uses Quaternion::Euler to state its expected values, so a failure
 * there can show up in many tests. Results are compared as rotations or by where they send a
 * vector, because q and -q describe the same turn and their components may differ in sign.
 */
#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "engine/math/Quaternion.h"

namespace engine {
namespace {

// Turning one axis at a time shows a wrong sign on that axis by itself, before any question of
// order arises.
TEST(QuaternionTest, PositiveAnglesTurnTheAxesAsTheFrameSays) {
    // Yaw +90 turns forward to right; pitch +90 turns forward down; roll +90 turns right up.
    EXPECT_TRUE(Near3(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right()));
    EXPECT_TRUE(Near3(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down()));
    EXPECT_TRUE(Near3(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up()));
}

TEST(QuaternionTest, EulerAppliesRollThenPitchThenYaw) {
    // Pitch before yaw: forward goes down, and yaw leaves down alone.
    EXPECT_TRUE(Near3(Quaternion::Euler(90, 90, 0) * Vector3::forward(), Vector3::down()));
    // Roll before pitch: right goes up, then pitch takes up to forward.
    EXPECT_TRUE(Near3(Quaternion::Euler(90, 0, 90) * Vector3::right(), Vector3::forward()));

    // General angles against R = Ry Rx Rz built from plain rotation matrices (worked out separately).
    struct Case {
        Vector3 euler, expected;
    };
    const Case cases[] = {
        {{30, 45, 60}, {1.625665434730239f, 0.11602540378443904f, 3.36804839632687f}},
        {{10, 200, 300}, {-3.1158708482297603f, -0.38900531194102594f, -2.0347048248907313f}},
        {{-20, -100, 33}, {-1.9843157526769142f, 3.114038800109869f, -0.6043619321967111f}},
    };
    // The test vector has three unequal components, so swapped axes or a wrong order cannot cancel
    // out.
    for (const Case& c : cases) {
        EXPECT_TRUE(Near3(Quaternion::Euler(c.euler) * Vector3(1, 2, 3), c.expected));
    }
}

TEST(QuaternionTest, EulerAnglesRoundTripInZeroTo360) {
    struct Case {
        Vector3 in, out;
    };
    const Case cases[] = {
        {{30, 45, 60}, {30, 45, 60}},
        {{10, 200, 300}, {10, 200, 300}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{350, 10, 5}, {350, 10, 5}},
        {{0, 725, 0}, {0, 5, 0}},
        // A car on its roof reads roll 180, not pitch 180 with the yaw turned.
        {{0, 0, 180}, {0, 0, 180}},
        {{0, 73, 180}, {0, 73, 180}},
        {{5, 120, 180}, {5, 120, 180}},
        {{-10, 300, 170}, {350, 300, 170}},
    };
    for (const Case& c : cases) {
        Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        // Compares modulo 360, so a reading of 359.999 for an expected 0 is accepted. The loop
        // below separately holds the range itself.
        EXPECT_TRUE(SameAngle(e.x, c.out.x) && SameAngle(e.y, c.out.y) && SameAngle(e.z, c.out.z))
            << "in (" << c.in.x << ", " << c.in.y << ", " << c.in.z << ") read (" << e.x << ", " << e.y
            << ", " << e.z << ")";
        for (float a : {e.x, e.y, e.z}) {
            EXPECT_GE(a, 0.0f);
            // The upper end is excluded. Adding 360 to a tiny negative angle can round to exactly
            // 360 in float, and that has to come back as 0.
            EXPECT_LT(a, 360.0f);
        }
    }
}

// At pitch 90 or -90, yaw and roll turn about the same line, so many angle triples describe one
// rotation: (90, 10, 20) equals (90, 350, 0). The angles read back may therefore differ from the
// input, and the rotations are compared instead.
TEST(QuaternionTest, StraightUpOrDownStillReadsTheSameRotation) {
    for (Vector3 in : {Vector3(90, 30, 0), Vector3(-90, 0, 40), Vector3(90, 10, 20)}) {
        Quaternion q = Quaternion::Euler(in);
        Vector3 e = q.eulerAngles();
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q)) << in.x << " " << in.y << " " << in.z;
    }
}

// The constructor stores four zeros as given, without normalising. Such a value is no rotation,
// yet it must read as exactly zero angles, differ from identity, and normalise to identity rather
// than divide by its zero length. A default-constructed quaternion is the identity, not this
// value.
TEST(QuaternionTest, TheAllZeroValueIsStorableAndReadsZeroAngles) {
    Quaternion zero(0, 0, 0, 0);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.w, 0.0f);
    EXPECT_TRUE(Near3(zero.eulerAngles(), Vector3::zero(), 0.0f));
    EXPECT_FALSE(zero == Quaternion::identity());
    EXPECT_EQ(Quaternion().w, 1.0f);
    EXPECT_TRUE(Quaternion() == Quaternion::identity());
    EXPECT_TRUE(SameRotation(Quaternion::Normalize(zero), Quaternion::identity()));
}

TEST(QuaternionTest, AngleAxisAndBack) {
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(90, Vector3::up()), Quaternion::Euler(0, 90, 0)));
    // The axis need not have unit length. Used as it is, a length of 5 would scale the vector part
    // and spoil the rotation.
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(90, Vector3(0, 5, 0)), Quaternion::Euler(0, 90, 0)));
    Vector3 axis = Vector3(1, 1, 0).normalized();
    float angle;
    Vector3 outAxis;
    Quaternion::AngleAxis(120, axis).ToAngleAxis(angle, outAxis);
    EXPECT_NEAR(angle, 120.0f, 1e-3f);
    EXPECT_TRUE(Near3(outAxis, axis));
    // With no turn the vector part is zero and holds no axis, so the x axis is reported to give
    // callers a usable unit vector.
    Quaternion::identity().ToAngleAxis(angle, outAxis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(outAxis, Vector3::right());
}

TEST(QuaternionTest, LookRotation) {
    struct Case {
        Vector3 forward, up;
        Quaternion expected;
    };
    const Case cases[] = {
        {Vector3::forward(), Vector3::up(), Quaternion::identity()},
        {Vector3::right(), Vector3::up(), Quaternion::Euler(0, 90, 0)},
        {Vector3::back(), Vector3::up(), Quaternion::Euler(0, 180, 0)},
        {Vector3::left() * 3, Vector3::up(), Quaternion::Euler(0, 270, 0)},
        {Vector3(0, -1, 1), Vector3::up(), Quaternion::Euler(45, 0, 0)},
        // Yaw atan2(1, 2) = 26.565 deg, pitch -asin(1 / sqrt 6) = -24.095 deg.
        {Vector3(1, 1, 2), Vector3::up(), Quaternion::Euler(-24.094842552110705f, 26.56505117707799f, 0)},
        // Up along local right is a roll of -90.
        {Vector3::forward(), Vector3::right(), Quaternion::Euler(0, 0, -90)},
        // An upside-down look: up pointing down is a roll of 180.
        {Vector3::forward(), Vector3::down(), Quaternion::Euler(0, 0, 180)},
        // A tilted up only tilts as far as it can while forward is kept.
        {Vector3::forward(), Vector3(0, 1, 1), Quaternion::identity()},
    };
    for (const Case& c : cases) {
        // Forward is kept exactly and may have any length. Up only settles the roll, so (0, 1, 1)
        // with forward along z leaves plain up after its forward part is removed.
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(SameRotation(q, c.expected))
            << "forward (" << c.forward.x << ", " << c.forward.y << ", " << c.forward.z << ")";
        // Checked apart from the expected rotation, so a failure here points to the facing and not
        // to the roll.
        EXPECT_TRUE(Near3(q * Vector3::forward(), c.forward.normalized()));
    }
    // A zero direction gives nothing to face, and identity is the agreed answer.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity()));
    // Up along forward: still faces the way asked.
    EXPECT_TRUE(
        Near3(Quaternion::LookRotation(Vector3::up(), Vector3::up()) * Vector3::forward(), Vector3::up()));
}

// Inputs of any length are accepted, as only their directions count. For opposite vectors the
// cross product is zero and gives no axis, so one must be picked. The result is checked only by
// where the vector lands, since any perpendicular axis is correct.
TEST(QuaternionTest, FromToRotationIncludingOpposites) {
    EXPECT_TRUE(Near3(Quaternion::FromToRotation(Vector3::forward(), Vector3::right()) * Vector3::forward(),
                      Vector3::right()));
    EXPECT_TRUE(
        Near3(Quaternion::FromToRotation(Vector3(1, 2, 3), Vector3(-2, 0, 1)) * Vector3(1, 2, 3).normalized(),
              Vector3(-2, 0, 1).normalized()));
    EXPECT_TRUE(Near3(Quaternion::FromToRotation(Vector3::forward(), Vector3::back()) * Vector3::forward(),
                      Vector3::back()));
    // A second opposite pair is needed because a fixed fallback axis could pass the first: half a
    // turn about x reverses forward but leaves right where it is.
    EXPECT_TRUE(Near3(Quaternion::FromToRotation(Vector3::right(), Vector3::left()) * Vector3::right(),
                      Vector3::left()));
    EXPECT_TRUE(
        SameRotation(Quaternion::FromToRotation(Vector3::up(), Vector3::up() * 2), Quaternion::identity()));
}

// Yaw 10 and yaw 350 have a dot product of cos 170, which is negative, so one end must be negated
// to blend through 0 and not the long way through 180. Yaw 170 and 190 give cos 10 and need no
// such change, so they do pass through 180.
TEST(QuaternionTest, SlerpAndLerpTakeTheShorterArc) {
    const Quaternion yaw90 = Quaternion::Euler(0, 90, 0);
    struct Case {
        Quaternion a, b;
        float t;
        Quaternion expected;
    };
    const Case cases[] = {
        {Quaternion::identity(), yaw90, 0.5f, Quaternion::Euler(0, 45, 0)},
        {Quaternion::identity(), yaw90, 0.25f, Quaternion::Euler(0, 22.5f, 0)},
        {Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0), 0.5f, Quaternion::identity()},
        {Quaternion::Euler(0, 170, 0), Quaternion::Euler(0, 190, 0), 0.5f, Quaternion::Euler(0, 180, 0)},
        {Quaternion::Euler(90, 0, 0), Quaternion::Euler(0, 0, 0), 0.5f, Quaternion::Euler(45, 0, 0)},
        {Quaternion::identity(), yaw90, 1.5f, yaw90},  // clamped
        {Quaternion::identity(), yaw90, -1.0f, Quaternion::identity()},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameRotation(Quaternion::Slerp(c.a, c.b, c.t), c.expected)) << "t " << c.t;
    }
    // Past the end the turn keeps its rate: 1.5 * 90 = 135.
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(Quaternion::identity(), yaw90, 1.5f),
                             Quaternion::Euler(0, 135, 0)));
    // Normalised lerp agrees at the midpoint and bends toward it elsewhere (21.598 deg at 0.25).
    EXPECT_TRUE(
        SameRotation(Quaternion::Lerp(Quaternion::identity(), yaw90, 0.5f), Quaternion::Euler(0, 45, 0)));
    // Needs the tighter tolerance, about 0.16 degrees. The default would also accept the 22.5
    // degrees that Slerp gives, only 0.9 away, and so could not tell the two blends apart.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(Quaternion::identity(), yaw90, 0.25f),
                             Quaternion::Euler(0, 21.59816098369244f, 0), 1e-6f));
    EXPECT_TRUE(
        SameRotation(Quaternion::Lerp(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0), 0.5f),
                     Quaternion::identity()));
}

TEST(QuaternionTest, AngleRotateTowardsInverseAndProducts) {
    const Quaternion yaw90 = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), yaw90), 90.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0)), 20.0f, 1e-3f);
    // Must be exactly 0. A float dot product can end slightly below 1, and its arc cosine would
    // then read as a few hundredths of a degree, so nearly equal rotations need a cut-off.
    Quaternion neg(-yaw90.x, -yaw90.y, -yaw90.z, -yaw90.w);
    EXPECT_EQ(Quaternion::Angle(yaw90, neg), 0.0f);

    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::identity(), yaw90, 30),
                             Quaternion::Euler(0, 30, 0)));
    // A step larger than the remaining 90 degrees stops on the target.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::identity(), yaw90, 500), yaw90));

    Quaternion q = Quaternion::Euler(20, 40, 60);
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity()));
    EXPECT_TRUE(Near3(Quaternion::Inverse(q) * (q * Vector3(1, 2, 3)), Vector3(1, 2, 3)));
    // a * b applies b first.
    EXPECT_TRUE(Near3((yaw90 * Quaternion::Euler(90, 0, 0)) * Vector3::forward(), Vector3::down()));
    // In this order yaw comes first and takes forward to right, which pitch about the x axis
    // leaves alone. The line above gives down, so the pair fails if the product is reversed.
    EXPECT_TRUE(Near3((Quaternion::Euler(90, 0, 0) * yaw90) * Vector3::forward(), Vector3::right()));
    // Dividing by the length sqrt 8 gives 0.7071 for both y and w, the sine and cosine of 45
    // degrees, which is half of the 90-degree yaw.
    EXPECT_TRUE(SameRotation(Quaternion::Normalize(Quaternion(0, 2, 0, 2)), Quaternion::Euler(0, 90, 0)));
}

}  // namespace
}  // namespace engine
