/*
 * Drives a four-wheeled test car and checks the suspension, tyre slip, steering and reported
 * ground contacts of its wheels. Tests start from a car settled on the ground, rolling, or dropped
 * in the air, then write wheel fields directly, step the world and read back hits, rpm and body
 * motion. The signs matter: driving gives negative forward slip, braking positive, and sideways
 * slip has the sign of the sideways motion. Wheels 0 and 1 are the front pair, 2 and 3 the rear.
 * The friction curve is tested by itself, without a car.
 */
#include <cmath>

#include "PhysicsTestUtil.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

class WheelTest : public PhysicsTest {
protected:
    // A car settled at rest on the ground.
    TestCar Parked(bool meshGround = false) {
        if (meshGround)
            MeshGround();
        else
            Ground();
        TestCar car = TestCar::Make({0, 0.5f, 0});
        // Long enough for the suspension to stop moving; tests that start here take a level, still
        // car for granted.
        Seconds(5.0f);
        return car;
    }
    // Rolls at speed with free wheels for a moment so that their spin matches the ground.
    TestCar Rolling(float speed) {
        TestCar car = Parked();
        car.body->set_velocity({0, 0, speed});
        for (auto* w : car.wheels) w->motorTorque = 0;
        // Setting the body's velocity does not spin the wheels; ground friction brings them up to
        // speed during this half second. Without it a braking test would begin with wheels already
        // slipping.
        Seconds(0.5f);
        return car;
    }
};

TEST_F(WheelTest, ParkedCarSettlesAtSuspensionTargetWithTinySlips) {
    for (bool mesh : {false, true}) {
        SCOPED_TRACE(mesh ? "triangle-mesh ground" : "box ground");
        PlayerLoop::ResetAll();
        TestCar car = Parked(mesh);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            WheelHit hit;
            ASSERT_TRUE(car.wheels[i]->GetGroundHit(hit));
            // Target 0.5 of 0.2 m of travel: the wheel hangs 0.1 m below its origin.
            EXPECT_NEAR(car.Extension(i), 0.1f, 0.02f);
            EXPECT_LT(std::fabs(hit.forwardSlip), 0.05f);
            EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.05f);
            // Four equal shares of 375 kg make a 1500 kg car, so each contact carries about 375 *
            // 9.81 = 3679 N.
            EXPECT_NEAR(car.wheels[i]->sprungMass(), 375.0f, 1.0f);
            EXPECT_NEAR(hit.force, 375.0f * 9.81f, 150.0f);
            EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
            EXPECT_NEAR(hit.forwardDir.z, 1.0f, 1e-3f);
            EXPECT_NEAR(hit.sidewaysDir.x, 1.0f, 1e-3f);
            EXPECT_NE(hit.collider, nullptr);
        }
        // The wheel radius of 0.35 plus the 0.1 m of hang puts the body at 0.45.
        EXPECT_NEAR(car.body->transform()->position().y, 0.45f, 0.02f);
        EXPECT_LT(car.body->velocity().magnitude(), 0.02f);
        // Tests below write motorTorque straight into a settled car and make no call to wake it,
        // so a parked car has to stay awake.
        EXPECT_FALSE(car.body->IsSleeping());
    }
}

TEST_F(WheelTest, RearMotorTorqueDrivesForwardWithNegativeSlip) {
    TestCar car = Parked();
    car.wheels[2]->motorTorque = 600;
    car.wheels[3]->motorTorque = 600;
    float minSlip = 0;
    for (int i = 0; i < 50; ++i) {
        Steps(1);
        // Slip varies from step to step, so the strongest value is kept for the check after the
        // loop, while the sign is checked in each step.
        minSlip = std::min(minSlip, car.Hit(2).forwardSlip);
        EXPECT_LE(car.Hit(2).forwardSlip, 1e-4f);
    }
    EXPECT_LT(minSlip, -0.01f);
    // 1200 Nm over a radius of 0.35 is about 3430 N, or 2.3 m/s after a second for 1500 kg; the
    // bound leaves room for the share that spins up the wheels.
    EXPECT_GT(car.ForwardSpeed(), 1.5f);
    EXPECT_GT(car.wheels[2]->rpm(), 0.0f);
    // Unpowered front wheels roll along, slipping only a little.
    EXPECT_GT(car.wheels[0]->rpm(), 0.0f);
    EXPECT_LT(std::fabs(car.Hit(0).forwardSlip), 0.1f);
    // Equal torque on both rear wheels must not pull the car sideways.
    EXPECT_NEAR(car.body->transform()->position().x, 0.0f, 0.05f);
}

TEST_F(WheelTest, HeavyBrakeAtSpeedGivesPositiveSlipAndNeverSpinsBackwards) {
    TestCar car = Rolling(20.0f);
    // 20 m/s on a 0.35 m wheel is about 546 rpm; reaching 400 shows that the wheels really roll
    // before the brakes go on.
    ASSERT_GT(car.wheels[0]->rpm(), 400.0f);
    for (auto* w : car.wheels) w->brakeTorque = 5000;
    float maxSlip = 0;
    for (int i = 0; i < 200; ++i) {
        Steps(1);
        for (int k = 0; k < 4; ++k) {
            // 5000 Nm is far more than the ground can turn against, so the wheel locks. The brake
            // may bring the spin to zero but must not push it past into reverse.
            EXPECT_GE(car.wheels[k]->rpm(), 0.0f) << "step " << i << " wheel " << k;
            maxSlip = std::max(maxSlip, car.Hit(k).forwardSlip);
        }
    }
    EXPECT_GT(maxSlip, 0.3f);
    EXPECT_LT(car.ForwardSpeed(), 1.0f);
    // Four seconds of braking must end in a stop, not in the car being driven backwards.
    EXPECT_GE(car.ForwardSpeed(), -0.05f);
}

TEST_F(WheelTest, PositiveSteerAt60KmhTurnsRight) {
    TestCar car = Rolling(60.0f / 3.6f);
    car.wheels[0]->steerAngle = 10;
    car.wheels[1]->steerAngle = 10;
    Seconds(1.0f);
    EXPECT_GT(car.body->transform()->position().x, 0.5f);
    EXPECT_GT(car.body->angularVelocity().y, 0.1f);
    float yaw = car.body->transform()->eulerAngles().y;
    EXPECT_GT(yaw, 5.0f);
    // A left turn would read as a negative yaw or, wrapped round, as one above 180; the two bounds
    // rule out both.
    EXPECT_LT(yaw, 180.0f);
}

TEST_F(WheelTest, SlidingToTheLeftGivesNegativeSidewaysSlip) {
    TestCar car = Parked();
    car.body->set_velocity({-3.0f, 0, 0});
    // Read after a single step, before friction has used up the sideways speed.
    Steps(1);
    for (int i = 0; i < 4; ++i) EXPECT_LT(car.Hit(i).sidewaysSlip, -0.5f) << i;
    // And to the right, positive.
    car.body->set_velocity({3.0f, 0, 0});
    Steps(1);
    for (int i = 0; i < 4; ++i) EXPECT_GT(car.Hit(i).sidewaysSlip, 0.5f) << i;
}

TEST_F(WheelTest, WheelInTheAirReportsNoHitAndAZeroRecord) {
    Ground();
    TestCar car = TestCar::Make({0, 20, 0});
    car.wheels[2]->motorTorque = 100;
    Steps(3);
    for (int i = 0; i < 4; ++i) {
        WheelHit hit;
        // Filled with junk first, to show that a miss clears the record instead of leaving old
        // values in it. The pointer is only compared, never followed.
        hit.force = 99;
        hit.collider = reinterpret_cast<Collider*>(&car);
        EXPECT_FALSE(car.wheels[i]->GetGroundHit(hit));
        EXPECT_FALSE(car.wheels[i]->isGrounded());
        EXPECT_EQ(hit.collider, nullptr);
        EXPECT_EQ(hit.force, 0.0f);
        EXPECT_EQ(hit.point, Vector3::zero());
        EXPECT_EQ(hit.normal, Vector3::zero());
        EXPECT_EQ(hit.forwardSlip, 0.0f);
        EXPECT_EQ(hit.sidewaysSlip, 0.0f);
        // Full extension in the air.
        EXPECT_NEAR(car.Extension(i), 0.2f, 1e-4f);
    }
    // An airborne wheel still spins under its motor.
    EXPECT_GT(car.wheels[2]->rpm(), 0.0f);
    // With no torque and no ground contact nothing turns this wheel, so exactly zero is expected.
    EXPECT_EQ(car.wheels[0]->rpm(), 0.0f);
}

TEST_F(WheelTest, DisabledWheelReadsZeroAndPushesNothing) {
    TestCar car = Parked();
    car.wheels[0]->set_enabled(false);
    // Read with no step in between: disabling has to show at once.
    EXPECT_FALSE(car.wheels[0]->isGrounded());
    EXPECT_EQ(car.wheels[0]->rpm(), 0.0f);
    Seconds(1.0f);
    WheelHit hit;
    EXPECT_FALSE(car.wheels[0]->GetGroundHit(hit));
    // The centre of mass lies on the diagonal of the other three: the diagonal pair takes it all.
    EXPECT_NEAR(car.wheels[1]->sprungMass(), 750.0f, 1.0f);
    EXPECT_NEAR(car.wheels[2]->sprungMass(), 750.0f, 1.0f);
    EXPECT_NEAR(car.wheels[3]->sprungMass(), 0.0f, 1.0f);
    // Two wheels now carry twice their former load, yet the ride height stays within 3 cm of the
    // parked value.
    EXPECT_NEAR(car.body->transform()->position().y, 0.45f, 0.03f);
    car.wheels[0]->set_enabled(true);
    Seconds(3.0f);
    EXPECT_TRUE(car.wheels[0]->isGrounded());
    EXPECT_NEAR(car.Extension(0), 0.1f, 0.03f);
}

TEST_F(WheelTest, SprungMassFollowsTheCentreOfMass) {
    Ground();
    TestCar car = TestCar::Make({0, 0.5f, 0});
    // Centre of mass 0.65 m toward the front: the front axle carries three quarters.
    car.body->set_centerOfMass({0, 0.4f, 0.65f});
    Seconds(5.0f);
    // The front pair shares 1125 of the 1500 kg, 562.5 each; the rear pair shares the other 375,
    // 187.5 each.
    EXPECT_NEAR(car.wheels[0]->sprungMass(), 562.5f, 2.0f);
    EXPECT_NEAR(car.wheels[2]->sprungMass(), 187.5f, 2.0f);
    // Unequal loads still settle at the same extension, so the springs have to follow the mass
    // each wheel carries.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(car.Extension(i), 0.1f, 0.02f) << i;
}

TEST_F(WheelTest, BadWheelSettingsAreClampedWithWarnings) {
    Ground();
    TestCar car = TestCar::Make({0, 0.5f, 0});
    // what serves both as the trace label and as the word to look for in the warning. Each case
    // uses a different wheel, so one clamped value does not affect the next case.
    struct Case {
        const char* what;
        float* field;
        float bad;
    } cases[] = {{"radius", &car.wheels[0]->radius, 0.0f},
                 {"suspensionDistance", &car.wheels[1]->suspensionDistance, -1.0f},
                 {"mass", &car.wheels[2]->mass, -5.0f}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        *c.field = c.bad;
        Steps(1);
        EXPECT_GT(*c.field, 0.0f);
        EXPECT_EQ(logs.CountContaining(LogLevel::Warning, c.what), 1);
        Steps(1);
        // The first step wrote a valid value back into the field, so the second finds nothing to
        // report.
        EXPECT_EQ(logs.CountContaining(LogLevel::Warning, c.what), 1);  // once, not every step
    }
    LogCapture logs;
    car.wheels[3]->motorTorque = std::nanf("");
    car.wheels[3]->brakeTorque = std::numeric_limits<float>::infinity();
    Steps(1);  // caught in the step they are first used in
    EXPECT_EQ(logs.Count(LogLevel::Error), 2);
    EXPECT_EQ(car.wheels[3]->motorTorque, 0.0f);
    EXPECT_TRUE(std::isfinite(car.wheels[3]->rpm()));
    EXPECT_TRUE(std::isfinite(car.body->velocity().y));
    Steps(1);
    // The bad torques were replaced as well as reported, so the count stays at two.
    EXPECT_EQ(logs.Count(LogLevel::Error), 2);
    EXPECT_EQ(car.wheels[3]->motorTorque, 0.0f);
    EXPECT_TRUE(std::isfinite(car.body->transform()->position().y));
    EXPECT_TRUE(std::isfinite(car.wheels[3]->rpm()));
}

TEST_F(WheelTest, FrictionCurveShape) {
    // Peak of 1.0 at slip 0.4, falling to 0.5 at slip 0.8 and flat beyond.
    WheelFrictionCurve c{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    struct Row {
        // Halfway up, at 0.2, the value is 0.75 and not the 0.5 of a straight line; halfway down,
        // at 0.6, it is the mean of 1.0 and 0.5. The -0.4 row shows that the sign of the slip does
        // not matter.
        float slip, value;
    } rows[] = {{0.0f, 0.0f},  {0.2f, 0.75f}, {0.4f, 1.0f}, {-0.4f, 1.0f},
                {0.6f, 0.75f}, {0.8f, 0.5f},  {3.0f, 0.5f}};
    for (auto& r : rows) EXPECT_NEAR(c.Evaluate(r.slip), r.value, 1e-5f) << r.slip;
    EXPECT_NEAR(c.Slope(0.4f), 0.0f, 1e-5f);
    EXPECT_NEAR(c.Slope(0.8f), 0.0f, 1e-5f);
    EXPECT_GT(c.Slope(0.1f), 0.0f);
    EXPECT_LT(c.Slope(0.6f), 0.0f);
}

TEST_F(WheelTest, WorldPoseCarriesSteerAndSpin) {
    TestCar car = Parked();
    car.wheels[0]->steerAngle = 30;
    Vector3 p;
    Quaternion r;
    // No step has run since steerAngle was set, so the pose must use the current angle: sin(30°) =
    // 0.5 for the x part.
    car.wheels[0]->GetWorldPose(p, r);
    Vector3 fwd = r * Vector3::forward();
    EXPECT_GT(fwd.x, 0.45f);  // turned right
    Bounds b = car.wheels[0]->bounds();
    EXPECT_NEAR(b.extents().x, 0.35f, 1e-4f);
    EXPECT_NEAR((b.center() - p).magnitude(), 0.0f, 1e-4f);
}

}  // namespace
