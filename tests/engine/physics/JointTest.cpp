/*
 * Ties bodies to each other or to the world with joints, loads them with gravity and pushes, and
 * checks that they hold, swing or let go as configured. Joints are set up before the first step;
 * one is also loosened and then removed while the simulation runs. Offsets are measured in the
 * car's own space, so they stay comparable while the pair falls and slides.
 */
#include <cmath>

#include "PhysicsTestUtil.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/HingeJoint.h"

using namespace engine;

namespace {

using JointTest = PhysicsTest;

TEST_F(JointTest, LockedConfigurableJointHoldsTwoBodiesTogether) {
    Ground();
    Rigidbody* car = Box({0, 3, 0}, 100.0f, {2, 1, 4}, "Car");
    Rigidbody* hood = Box({0, 3.6f, 1.5f}, 5.0f, {1.8f, 0.1f, 1.0f}, "Hood");
    auto* joint = hood->gameObject()->AddComponent<ConfigurableJoint>();
    joint->connectedBody = car;
    joint->xMotion = joint->yMotion = joint->zMotion = ConfigurableJointMotion::Locked;
    joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = ConfigurableJointMotion::Locked;
    Vector3 offset = car->transform()->InverseTransformPoint(hood->transform()->position());
    for (int i = 0; i < 100; ++i) {
        // The push is applied again before each step. Left loose, the 5 kg hood would shoot off at
        // 300 / 5 = 60 m/s².
        hood->AddForce({0, 0, 300});
        Steps(1);
    }
    Vector3 now = car->transform()->InverseTransformPoint(hood->transform()->position());
    EXPECT_NEAR((now - offset).magnitude(), 0.0f, 0.02f);
    EXPECT_NEAR(Quaternion::Angle(car->transform()->rotation(), hood->transform()->rotation()), 0.0f, 1.0f);
    EXPECT_LT(car->transform()->position().y, 1.0f);  // they fell together
    // The test never sets connectedAnchor; it must have been derived from the starting pose, where
    // the hood is 1.5 m ahead of the car's centre.
    EXPECT_NEAR(joint->connectedAnchor.z, 1.5f, 1e-3f);

    // Freed at run time, the hood slides off under the same push.
    joint->zMotion = ConfigurableJointMotion::Free;
    for (int i = 0; i < 50; ++i) {
        hood->AddForce({0, 0, 300});
        Steps(1);
    }
    now = car->transform()->InverseTransformPoint(hood->transform()->position());
    EXPECT_GT(now.z - offset.z, 0.3f);
    // Removed: nothing of it is left to hold the hood.
    Object::Destroy(joint);
    Steps(1);
    hood->transform()->set_position({10, 5, 10});
    Seconds(1.0f);
    // The new place is about 10 m off in both x and z, so a leftover joint would show by pulling
    // the two together.
    EXPECT_GT(Vector3::Distance(hood->transform()->position(), car->transform()->position()), 5.0f);
}

TEST_F(JointTest, HingeSwingsWithinItsLimits) {
    // A bar hinged to the world at one end, about the z axis, falling under gravity.
    Rigidbody* bar = Box({1, 5, 0}, 1.0f, {2, 0.2f, 0.2f}, "Bar");
    auto* hinge = bar->gameObject()->AddComponent<HingeJoint>();
    // The bar is 2 m long and centred at x = 1, so this local point is its left end, at (0, 5, 0)
    // in the world. No connectedBody is set.
    hinge->anchor = {-1, 0, 0};
    hinge->axis = {0, 0, 1};
    hinge->useLimits = true;
    hinge->limits.min = -30;
    hinge->limits.max = 30;
    Seconds(2.0f);
    Vector3 dir = (bar->transform()->position() - Vector3(0, 5, 0)).normalized();
    // Negating y makes a downward swing positive: at the limit the centre lies about (0.87, -0.5)
    // from the pivot, which gives 30 degrees.
    float angle = std::atan2(-dir.y, dir.x) * Mathf::Rad2Deg;
    EXPECT_NEAR(angle, 30.0f, 3.0f);
    EXPECT_NEAR(std::fabs(hinge->angle()), 30.0f, 3.0f);
    // The pivot stays put.
    EXPECT_NEAR(Vector3::Distance(bar->transform()->TransformPoint({-1, 0, 0}), {0, 5, 0}), 0.0f, 0.02f);
}

TEST_F(JointTest, FixedJointBreaksUnderTooMuchForce) {
    Rigidbody* a = Box({0, 5, 0}, 1.0f);
    auto* fixed = a->gameObject()->AddComponent<FixedJoint>();
    fixed->breakForce = 50.0f;
    Ref<FixedJoint> ref(fixed);
    Seconds(0.5f);
    EXPECT_TRUE(ref);  // gravity alone (about 10 N) holds
    EXPECT_NEAR(a->transform()->position().y, 5.0f, 0.02f);
    a->AddForce({0, 0, 5000});
    Steps(2);
    // Breaking removes the joint component itself, so fixed is dead here while the body lives on.
    // Half a second of free fall is about 1.2 m, enough to pass the 4.5 check.
    EXPECT_FALSE(ref);
    Seconds(0.5f);
    EXPECT_LT(a->transform()->position().y, 4.5f);
}

}  // namespace
