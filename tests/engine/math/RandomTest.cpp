/*
 * Checks the static Random interface: a seed fixes the sequence, integer ranges leave out their
 * upper bound while float ranges include it, and the shape and rotation samplers stay on or inside
 * their geometry. The generator's state is static, so the fixture reseeds it before each test and
 * no result depends on which tests ran earlier. The sampling loops use ASSERT so that the first
 * bad draw ends the test instead of repeating the failure thousands of times.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "engine/math/Random.h"

namespace engine {
namespace {

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { Random::InitState(12345); }
};

TEST_F(RandomTest, SameSeedSameSequence) {
    float a[5], b[5];
    for (float& x : a) x = Random::value();
    Random::InitState(12345);
    for (float& x : b) x = Random::value();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], b[i]);
    Random::InitState(54321);
    EXPECT_NE(Random::value(), a[0]);

    // The snapshot is taken mid-sequence, one draw after seeding, so restoring it must resume from
    // that point and not from the seed.
    Random::State saved = Random::state();
    int next = Random::Range(0, 1000000);
    Random::set_state(saved);
    EXPECT_EQ(Random::Range(0, 1000000), next);
}

TEST_F(RandomTest, IntRangeExcludesTheUpperBound) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(2, 5);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 5);
        seen.insert(v);
    }
    // With 2000 draws over 2, 3 and 4, a size of 3 shows that no value is missed.
    EXPECT_EQ(seen.size(), 3u);
    // An empty range gives back its bound instead of dividing by a zero width.
    EXPECT_EQ(Random::Range(7, 7), 7);
    EXPECT_EQ(Random::Range(7, 8), 7);
    for (int i = 0; i < 200; ++i) {
        int big = Random::Range(22555, INT_MAX);
        ASSERT_GE(big, 22555);
        ASSERT_LT(big, INT_MAX);
        int neg = Random::Range(-99999999, 99999999);
        ASSERT_GE(neg, -99999999);
        ASSERT_LT(neg, 99999999);
        int inverted = Random::Range(5, 2);  // (2, 5]
        ASSERT_GT(inverted, 2);
        ASSERT_LE(inverted, 5);
    }
}

TEST_F(RandomTest, FloatRangeIncludesBothEnds) {
    // value() has 2^23 evenly spaced outcomes from 0 to 1; a bounded walk meets both ends.
    bool sawZero = false, sawOne = false;
    // The cap is about 24 times the 2^23 outcomes; the walk stops as soon as both ends have turned
    // up.
    for (int i = 0; i < 200000000 && !(sawZero && sawOne); ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sawZero = sawZero || v == 0.0f;
        sawOne = sawOne || v == 1.0f;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(sawOne);
    for (int i = 0; i < 1000; ++i) {
        float r = Random::Range(0.1f, 0.3f);
        ASSERT_GE(r, 0.1f);
        ASSERT_LE(r, 0.3f);
    }
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

TEST_F(RandomTest, ShapesAndRotations) {
    Vector3 sum;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_LE(Random::insideUnitCircle().sqrMagnitude(), 1.0f);
        Vector3 p = Random::insideUnitSphere();
        ASSERT_LE(p.sqrMagnitude(), 1.0f);
        sum += p;
        ASSERT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-5f);
        Quaternion q = Random::rotation();
        ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    }
    // Centred: the mean of 2000 points stays near the origin.
    EXPECT_LT((sum / 2000.0f).magnitude(), 0.05f);
}

}  // namespace
}  // namespace engine
