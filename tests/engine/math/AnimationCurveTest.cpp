#include <gtest/gtest.h>

#include "engine/math/AnimationCurve.h"
#include "engine/math/Mathf.h"

namespace engine {
namespace {

TEST(AnimationCurveTest, HermiteBetweenKeysWithGivenTangents) {
    // Keys sampled from f(t) = t^3 with its slopes 3t^2: a cubic Hermite reproduces it exactly.
    AnimationCurve curve{Keyframe(0, 0, 0, 0), Keyframe(2, 8, 12, 12), Keyframe(3, 27, 27, 27)};
    struct Case {
        float t, expected;
    };
    const Case cases[] = {{0.5f, 0.125f}, {1.0f, 1.0f},    {1.5f, 3.375f},
                          {2.0f, 8.0f},   {2.5f, 15.625f}, {2.9f, 24.389f}};
    for (const Case& c : cases) EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-4f) << "t " << c.t;
    // Clamped to the end values outside the keys.
    EXPECT_EQ(curve.Evaluate(-1.0f), 0.0f);
    EXPECT_EQ(curve.Evaluate(10.0f), 27.0f);

    // Left key's out tangent and right key's in tangent are the ones used: f(t) = t^2 - t on [1, 3]
    // has slope 1 at 1 and 5 at 3, whatever the other two tangents say.
    AnimationCurve parabola{Keyframe(1, 0, -100, 1), Keyframe(3, 6, 5, 100)};
    EXPECT_NEAR(parabola.Evaluate(2.0f), 2.0f, 1e-5f);
    EXPECT_NEAR(parabola.Evaluate(1.5f), 0.75f, 1e-5f);
}

TEST(AnimationCurveTest, KeysBuiltInCodeAreFlat) {
    AnimationCurve curve;
    curve.AddKey(0, 40);
    curve.AddKey(200, 5);
    curve.AddKey(120, 7);
    ASSERT_EQ(curve.length(), 3);
    EXPECT_EQ(curve[1].time, 120.0f);
    EXPECT_EQ(curve[1].inTangent, 0.0f);
    EXPECT_EQ(curve[1].outTangent, 0.0f);
    // Flat ends make each segment a smoothstep of the two values.
    EXPECT_FLOAT_EQ(curve.Evaluate(60), 23.5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(30), 34.84375f);
    EXPECT_FLOAT_EQ(curve.Evaluate(150), 6.3671875f);
    EXPECT_EQ(curve.Evaluate(120), 7.0f);

    AnimationCurve lin = AnimationCurve::Linear(0, 0, 4, 2);
    EXPECT_FLOAT_EQ(lin.Evaluate(1), 0.5f);
    EXPECT_FLOAT_EQ(lin.Evaluate(3), 1.5f);
}

TEST(AnimationCurveTest, AddRemoveAndMoveKeys) {
    AnimationCurve curve;
    EXPECT_EQ(curve.Evaluate(5), 0.0f);  // empty
    EXPECT_EQ(curve.AddKey(1, 10), 0);
    EXPECT_EQ(curve.Evaluate(-5), 10.0f);  // one key: its value everywhere
    EXPECT_EQ(curve.Evaluate(5), 10.0f);
    EXPECT_EQ(curve.AddKey(3, 30), 1);
    EXPECT_EQ(curve.AddKey(2, 20), 1);
    EXPECT_EQ(curve.AddKey(2, 99), -1);  // a key already sits there
    EXPECT_EQ(curve[1].value, 20.0f);

    EXPECT_EQ(curve.MoveKey(0, Keyframe(4, 40)), 2);  // moved past the others
    EXPECT_EQ(curve[0].time, 2.0f);
    EXPECT_EQ(curve[2].value, 40.0f);
    EXPECT_EQ(curve.MoveKey(0, Keyframe(3, 0)), 0);  // clashes with the key at 3: unchanged
    EXPECT_EQ(curve[0].time, 2.0f);
    EXPECT_EQ(curve.MoveKey(7, Keyframe(9, 0)), -1);

    curve.RemoveKey(1);
    ASSERT_EQ(curve.length(), 2);
    EXPECT_EQ(curve[1].time, 4.0f);
    curve.RemoveKey(5);  // out of range: ignored
    curve.RemoveKey(-1);
    EXPECT_EQ(curve.length(), 2);

    curve.set_keys({Keyframe(5, 1), Keyframe(1, 2), Keyframe(5, 3)});
    ASSERT_EQ(curve.length(), 2);
    EXPECT_EQ(curve[0].time, 1.0f);
    EXPECT_EQ(curve[1].value, 1.0f);
}

TEST(AnimationCurveTest, InfiniteTangentHoldsTheLeftValue) {
    AnimationCurve step{Keyframe(0, 1, 0, Mathf::Infinity), Keyframe(1, 5, 0, 0)};
    EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(step.Evaluate(1.0f), 5.0f);
}

}  // namespace
}  // namespace engine
