/*
 * Checks the scalar helpers: clamping, rounding, interpolation, angle wrapping, damping, powers of
 * two, gamma and noise. Short tables cover the ordinary values and the edges, such as inverted
 * ranges, halves, zero spans and non-finite input. The damping tests are different because they
 * simulate: velocity is passed by reference and carried from call to call, so the steps must run
 * in order. Exact equality is used where the result must be exact, and tolerances where curves or
 * accumulated steps round.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {
namespace {

TEST(MathfTest, ClampLetsTheMinimumWinOnAnInvertedRange) {
    struct Case {
        float x, lo, hi, expected;
    };
    const Case cases[] = {
        {5, 0, 10, 5},
        {-1, 0, 10, 0},
        {11, 0, 10, 10},
        // lo > hi: max(lo, min(x, hi)) is always lo.
        {5, 10, 0, 10},
        {-5, 10, 0, 10},
        {15, 10, 0, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::Clamp(c.x, c.lo, c.hi), c.expected) << c.x << " in [" << c.lo << ", " << c.hi << "]";
        // The table holds whole numbers, so the integer overload can be checked with the same rows
        // without losing a fraction.
        EXPECT_EQ(Mathf::Clamp(static_cast<int>(c.x), static_cast<int>(c.lo), static_cast<int>(c.hi)),
                  static_cast<int>(c.expected));
    }
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Mathf::Clamp01(-0.5f), 0.0f);
}

// Halves go to the even neighbour, so 127.5 and 128.5 both give 128 and rounding many halves does
// not drift upward. Floor and ceiling go by direction, not by magnitude: -1.5 gives -2 and -1.
TEST(MathfTest, RoundingTakesHalvesToEven) {
    struct Case {
        float x;
        int expected;
    };
    const Case cases[] = {{0.5f, 0},   {1.5f, 2}, {2.5f, 2}, {3.5f, 4},   {-0.5f, 0},    {-1.5f, -2},
                          {-2.5f, -2}, {2.4f, 2}, {2.6f, 3}, {-2.6f, -3}, {127.5f, 128}, {128.5f, 128}};
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::RoundToInt(c.x), c.expected) << c.x;
        EXPECT_EQ(Mathf::Round(c.x), static_cast<float>(c.expected)) << c.x;
    }
    EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
    EXPECT_EQ(Mathf::CeilToInt(-1.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(1.2f), 2);
}

TEST(MathfTest, SignLerpsAndSteps) {
    // Zero counts as positive, in both its signed forms, so the result is never 0 here.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
    EXPECT_EQ(Mathf::Lerp(0, 10, 1.5f), 10.0f);
    EXPECT_EQ(Mathf::Lerp(0, 10, -1.0f), 0.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15.0f);
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(10, 20, 30), 1.0f);
    // A zero-length range must give 0 instead of dividing by 5 - 5.
    EXPECT_EQ(Mathf::InverseLerp(5, 5, 7), 0.0f);
    // 3t^2 - 2t^3 at 0.25 is 0.1875 - 0.03125 = 0.15625. The t of 2 on the next line is clamped to
    // 1 first.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 1, 0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(10, 20, 2.0f), 20.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    // The last step is cut short: 9 + 3 would pass 10, so the result is the target itself.
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, -10, 3), -3.0f);
}

// Repeat wraps downward for negative input, so -10 becomes 350 and not -10. PingPong folds a cycle
// of twice the length: 5 in a length of 2 is 1 into the second cycle.
TEST(MathfTest, RepeatPingPongAndAngles) {
    EXPECT_FLOAT_EQ(Mathf::Repeat(370, 360), 10);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-10, 360), 350);
    EXPECT_FLOAT_EQ(Mathf::Repeat(3.5f, 1), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(3, 2), 1);
    EXPECT_FLOAT_EQ(Mathf::PingPong(5, 2), 1);
    EXPECT_FLOAT_EQ(Mathf::PingPong(1.5f, 2), 1.5f);

    struct Case {
        float current, target, delta;
    };
    // Differences lie above -180 and up to 180, so an exact half turn reads as +180 from either
    // start. A target 190 ahead is reached by going back 170.
    const Case cases[] = {{350, 10, 20},  {10, 350, -20}, {0, 180, 180},
                          {0, 190, -170}, {720, 30, 30},  {-90, 90, 180}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.current, c.target), c.delta);

    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360.0f);  // through 0, not back through 180
    // The result is not wrapped on the way, but once the step covers the 20-degree gap the target
    // is returned as given, 10 and not 370.
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 30), 10.0f);
}

TEST(MathfTest, SmoothDampFollowsTheSpringFormulaStepByStep) {
    // Worked out with the step formula in double precision: current 0 -> target 10, smoothTime 0.3,
    // dt 0.02; and next to the exact critically damped spring x(t) = 10 - 10 (1 + w t) e^(-w t), w = 2 / 0.3.
    struct Expect {
        int step;
        double value, velocity, analytic;
    };
    const Expect expected[] = {{1, 0.07957091874844302, 7.780728691177694, 0.08136905084659496},
                               {5, 1.4352888254086533, 22.839229798910253, 1.4430480161234662},
                               {10, 3.838240689649732, 23.473368801334356, 3.8494001106330424},
                               {25, 8.44710547320592, 7.963561675867069, 8.454126954952397}};
    float current = 0.0f, velocity = 0.0f;
    int step = 0;
    // Position, velocity and step count carry over between rows, so the rows must be in ascending
    // step order.
    for (const Expect& e : expected) {
        while (step < e.step) {
            current = Mathf::SmoothDamp(current, 10.0f, velocity, 0.3f, 0.02f);
            ++step;
        }
        // The tight tolerance holds the code to its own step formula. The looser one against the
        // exact spring allows for that formula being an approximation, about 0.011 off at step 10.
        EXPECT_NEAR(current, e.value, 1e-4) << "step " << step;
        EXPECT_NEAR(velocity, e.velocity, 1e-3) << "step " << step;
        EXPECT_NEAR(current, e.analytic, 0.02) << "spring, step " << step;
    }
}

// The speed limit works by shortening the distance, not by capping each step. The spring is linear
// in distance, so without the limit the first step would be 20 times longer, about 1.73 instead of
// 0.086.
TEST(MathfTest, SmoothDampLimitsSpeedAndNeverOvershoots) {
    // maxSpeed 5 with smoothTime 1 limits the distance the spring sees to 5.
    const double expected[] = {0.08631703082517195, 0.3067689523256707, 0.6151003842106331};
    float current = 0.0f, velocity = 0.0f;
    for (double e : expected) {
        current = Mathf::SmoothDamp(current, 100.0f, velocity, 1.0f, 5.0f, 0.1f);
        EXPECT_NEAR(current, e, 1e-5);
    }

    // A fast approach that would pass the target stops on it, at rest.
    velocity = 1000.0f;
    // Velocity has to be cleared along with the stop, or the next call would start with the old
    // speed and leave the target again.
    EXPECT_EQ(Mathf::SmoothDamp(9.0f, 10.0f, velocity, 0.3f, 0.1f), 10.0f);
    EXPECT_EQ(velocity, 0.0f);

    // Sitting on the target with no frame time: no 0/0 in the velocity.
    velocity = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(10.0f, 10.0f, velocity, 0.3f, 0.0f), 10.0f);
    EXPECT_FALSE(std::isnan(velocity));
}

// The target is first moved to the nearest equivalent angle, 370, so the value rises past 350
// rather than swinging back through 180.
TEST(MathfTest, SmoothDampAngleGoesTheShortWayRound) {
    float velocity = 0.0f;
    float a = Mathf::SmoothDampAngle(350.0f, 10.0f, velocity, 0.3f, 0.02f);
    EXPECT_GT(a, 350.0f);
    EXPECT_GT(velocity, 0.0f);
    float velocityDirect = 0.0f;
    // Same motion as damping 350 toward 370.
    EXPECT_FLOAT_EQ(a, Mathf::SmoothDamp(350.0f, 370.0f, velocityDirect, 0.3f, 0.02f));
}

TEST(MathfTest, ApproximatelyAndPowersOfTwo) {
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_TRUE(Mathf::IsPowerOfTwo(64));
    // Zero needs its own check, since the usual n & (n - 1) test alone would accept it.
    EXPECT_FALSE(Mathf::IsPowerOfTwo(0));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(96));
    // 5 is 1 away from 4 and 3 away from 8, while 7 is nearer to 8. A power of two maps to itself.
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(5), 4);
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(7), 8);
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(64), 64);
    EXPECT_EQ(Mathf::NextPowerOfTwo(65), 128);
}

TEST(MathfTest, GammaCurve) {
    EXPECT_NEAR(Mathf::GammaToLinearSpace(0.5f), 0.21404114048223255, 1e-6);
    EXPECT_NEAR(Mathf::LinearToGammaSpace(0.2f), 0.48452920448170694, 1e-6);
    // 0.02 lies below the curve's 0.04045 threshold, where it is a straight line of slope 1 /
    // 12.92 instead of a power.
    EXPECT_NEAR(Mathf::GammaToLinearSpace(0.02f), 0.02 / 12.92, 1e-7);
    EXPECT_NEAR(Mathf::LinearToGammaSpace(Mathf::GammaToLinearSpace(0.73f)), 0.73f, 1e-5);
}

TEST(MathfTest, PerlinNoiseIsSmoothBoundedAndRepeatable) {
    // Gradient noise is zero on the lattice: 0.5 after the shift into [0, 1].
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3.0f, 7.0f), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(-12.0f, 4.0f), 0.5f);
    // The running minimum and maximum start at the opposite ends, so the first sample replaces
    // both. The checks after the loop then reject noise that stays close to 0.5.
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        float x = i * 0.173f - 50.0f, y = i * 0.0917f + 3.3f;
        float n = Mathf::PerlinNoise(x, y);
        ASSERT_GE(n, 0.0f);
        ASSERT_LE(n, 1.0f);
        lo = Mathf::Min(lo, n);
        hi = Mathf::Max(hi, n);
        // Continuous: a tiny step moves the value a little.
        EXPECT_NEAR(Mathf::PerlinNoise(x + 1e-3f, y), n, 0.01f);
    }
    EXPECT_LT(lo, 0.3f);
    EXPECT_GT(hi, 0.7f);
    // Equal input must give equal output, so no hidden state may change between calls. Non-finite
    // coordinates have no lattice cell and give the neutral 0.5.
    EXPECT_EQ(Mathf::PerlinNoise(1.37f, 2.91f), Mathf::PerlinNoise(1.37f, 2.91f));
    EXPECT_EQ(Mathf::PerlinNoise(std::nanf(""), 1.0f), 0.5f);
    EXPECT_EQ(Mathf::PerlinNoise(1.0f, Mathf::Infinity), 0.5f);
    EXPECT_NE(Mathf::PerlinNoise(1.37f, 2.91f), Mathf::PerlinNoise(2.91f, 1.37f));
}

}  // namespace
}  // namespace engine

// Finite values are clamped to the nearer end, but an infinity takes the fallback, where a plain
// clamp would turn it into 0 or 1.
TEST(MathfTest, ClampFiniteGivesTheFallbackForNaNAndInfinities) {
    using engine::Mathf;
    EXPECT_FLOAT_EQ(Mathf::ClampFinite(5.0f, 0.0f, 1.0f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::ClampFinite(-2.0f, 0.0f, 1.0f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::ClampFinite(std::nanf(""), 0.0f, 1.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::ClampFinite(Mathf::Infinity, 0.0f, 1.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::ClampFinite(-Mathf::Infinity, 0.0f, 1.0f, 0.5f), 0.5f);
}
