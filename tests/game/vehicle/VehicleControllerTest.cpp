// Controller and gearbox, on the builder-made test car driven headless.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VehicleTestWorld.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Transform.h"
#include "game/Game-Files/Scripts/DriftManager/DriftManager.h"
#include "game/Game-Files/Scripts/UI/Screens/GameplayUI.h"
#include "game/VehicleController/CarController.h"

using engine::GameObject;
using engine::Vector3;
using namespace vehicle_test;

namespace {

// A test car built in code is placed on an asphalt ground, given inputs with Drive and moved on by
// stepping the player loop; the checks then read its gears, engine, clutch, brakes and drift
// state. Time passes only through those steps, so 50 steps of 0.02 s make one second of driving
// and no real waiting is needed. Inputs set with Drive hold until the next call, and some tests
// write the car's fields directly between steps to reach states that are hard to drive into.
constexpr float kStep = 0.02f;

// The world is rebuilt for each test: the loop is reset first and the ground and the car template
// are made after it, so the reset cannot take them away. Preferences live in memory, apart from
// the stored ones.
class VehicleDrive : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        MakeGround("Asphalt", 100, 300, 400, 800, 0, "PhysicMaterials/Asphalt");
        tpl = MakeCarTemplate();
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }

    // Gives a car with automatic gears that has come to rest. It is spawned just above the ground,
    // so without the 0.3 s the first readings would include its drop.
    TorvaCarControllerV* Car(float yaw = 0.0f) {
        TorvaCarControllerV* car = SpawnCar(tpl, Vector3(20, 0.05f, 20), yaw);
        car->automaticGear = true;
        StepSeconds(0.3f);  // settle on the springs
        return car;
    }
    GameObject* tpl = nullptr;
};

// ---- gear table and commands ----------------------------------------------------------------------

TEST_F(VehicleDrive, GearTableFollowsGearCountAndTopSpeed) {
    GameObject* go = GameObject::Create("Car");
    auto* car = go->AddComponent<TorvaCarControllerV>();
    car->InitGears();
    // Top speeds rise in equal steps of 40, and the speed for the next gear is three quarters of
    // the top: 40 gives 30, 240 gives 180.
    const int top[] = {40, 80, 120, 160, 200, 240};
    const int next[] = {30, 60, 90, 120, 150, 180};
    const float ratio[] = {4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f};
    ASSERT_EQ(car->gears.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(car->gears[i].maxSpeed, top[i]) << i;
        EXPECT_EQ(car->gears[i].targetSpeedForNextGear, next[i]) << i;
        EXPECT_FLOAT_EQ(car->gears[i].maxRatio, ratio[i]) << i;
    }
    struct Count {
        int n;
        float first, last;
    };
    // Calling InitGears again replaces the table, so its size follows the new count. Nine gears
    // still give nine entries, but the first and the last have a ratio of 0.
    for (Count c : {Count{1, 1, 1}, Count{4, 2.86f, 0.72f}, Count{8, 4.6f, 0.72f}, Count{9, 0, 0}}) {
        car->totalGears = c.n;
        car->InitGears();
        ASSERT_EQ(static_cast<int>(car->gears.size()), c.n);
        EXPECT_FLOAT_EQ(car->gears.front().maxRatio, c.first) << c.n;
        EXPECT_FLOAT_EQ(car->gears.back().maxRatio, c.last) << c.n;
    }
}

TEST_F(VehicleDrive, ManualGearCommandsAsWritten) {
    TorvaCarControllerV* car = Car();
    car->automaticGear = false;
    engine::LogCapture log;
    TorvaCarSettings::Instance()->useTelemetry = true;
    // A shift takes time to complete, so the gear is read only after half a second.
    auto settle = [] { StepSeconds(0.5f); };

    // Reverse has no gear index of its own: currentGear is 0 in reverse and in first, and
    // direction, -1 or 1, tells them apart.
    car->ShiftGearDown();  // from first gear: reverse
    settle();
    EXPECT_EQ(car->currentGear, 0);
    EXPECT_EQ(car->direction, -1);
    EXPECT_TRUE(log.Contains("Shifted to: -1"));
    car->ShiftGearUp();  // from reverse: first gear
    settle();
    EXPECT_EQ(car->direction, 1);
    EXPECT_EQ(car->currentGear, 0);

    car->ShiftGearUp();
    car->ShiftGearUp();  // under way: ignored
    settle();
    EXPECT_EQ(car->currentGear, 1);

    // Gears count from 0, so index 5 is the sixth and last.
    car->GearShiftTo(5);
    settle();
    car->ShiftGearUp();  // top gear: nothing
    settle();
    EXPECT_EQ(car->currentGear, 5);

    car->canControl = false;
    // Tried once without control and once with control but under an external controller; neither
    // call may shift, so one check of gear 5 covers both.
    car->ShiftGearDown();
    car->canControl = true;
    car->externalController = true;
    car->ShiftGearDown();
    settle();
    EXPECT_EQ(car->currentGear, 5);

    car->ChangeGear(42);  // outside the table: refused
    car->GearShiftTo(-2);
    settle();
    EXPECT_EQ(car->currentGear, 5);
}

// ---- driving --------------------------------------------------------------------------------------

TEST_F(VehicleDrive, FullThrottleShiftsUpAtTheShiftSpeedAndRpm) {
    TorvaCarControllerV* car = Car();
    Drive(car, 1.0f);
    int shifts = 0;
    bool wasChanging = false;
    float lastSpeed = 0.0f;
    float slowest = 1e9f;
    // Ends at gear index 4 or after 2000 steps, 40 s of driving, so a car that cannot shift fails
    // the checks below instead of looping for ever.
    for (int i = 0; i < 50 * 40 && car->currentGear < 4; ++i) {
        // Taken before the step, because the limits that matter are those of the gear being left
        // and the step may change currentGear.
        int gear = car->currentGear;
        engine::PlayerLoop::Step(1, kStep);
        // changingGear can stay set over many steps, so only its change from false to true counts
        // as a shift.
        if (car->changingGear && !wasChanging) {
            ++shifts;
            EXPECT_GE(car->engineRPM, car->gearShiftUpRPM) << "shift from gear " << gear;
            EXPECT_GE(car->speed, static_cast<float>(car->gears[gear].targetSpeedForNextGear));
        }
        if (i % 50 == 49) {  // once per second: faster than the last
            // Keeps the smallest gain of any full second; the start value of 1e9 is replaced by
            // the first one.
            slowest = std::min(slowest, car->speed - lastSpeed);
            lastSpeed = car->speed;
        }
        wasChanging = car->changingGear;
    }
    EXPECT_EQ(car->currentGear, 4);
    EXPECT_EQ(shifts, 4);
    EXPECT_GT(slowest, 2.0f);  // km/h gained in every second
    EXPECT_GT(car->speed, 120.0f);
}

TEST_F(VehicleDrive, ClutchSlipsAtLaunchThenEngages) {
    TorvaCarControllerV* car = Car();
    Drive(car, 1.0f);
    engine::PlayerLoop::Step(2, kStep);
    EXPECT_LT(car->launched, 0.25f);
    EXPECT_GT(car->clutchInput, 0.9f);  // nearly still: open
    StepSeconds(1.5f);
    // Near 1 the clutch is open and near 0 it is engaged, so by now the engine drives the wheels.
    EXPECT_LT(car->clutchInput, 0.1f);
    EXPECT_GT(car->speed, 10.0f);
    // The handbrake opens it whatever the gear.
    Drive(car, 1.0f, 0.0f, 0.0f, 0.2f);
    // A light handbrake of 0.2 is enough to open the clutch fully, even with the gas pressed.
    StepSeconds(0.1f);
    EXPECT_FLOAT_EQ(car->clutchInput, 1.0f);
}

TEST_F(VehicleDrive, BrakingStopsTheCarAndThenEngagesReverse) {
    TorvaCarControllerV* car = Car();
    Drive(car, 1.0f);
    StepSeconds(4.0f);
    ASSERT_GT(car->speed, 40.0f);
    Drive(car, 0.0f, 1.0f);
    float t = 0.0f;
    // The 10 s cap ends the loop if the car does not stop, and the limit of 6 s after it then
    // fails.
    while (car->speed > 0.5f && t < 10.0f) {
        EXPECT_NE(car->direction, -1) << "reverse while still rolling forward at " << car->speed;
        StepSeconds(0.1f);
        t += 0.1f;
    }
    EXPECT_LT(t, 6.0f);
    StepSeconds(1.0f);  // the brake still held: reverse engages, and the brake pedal drives backwards
    EXPECT_EQ(car->direction, -1);
    EXPECT_EQ(car->currentGear, 0);
    StepSeconds(2.0f);
    // The velocity is turned into the car's own frame, where z is forward, so this holds whatever
    // way the car is facing.
    EXPECT_LT(car->transform()->InverseTransformDirection(car->rigid()->velocity()).z, -1.0f);
    // Letting go of the brake while not rolling back fast goes back to first gear.
    Drive(car, 0.0f, 0.0f);
    // The car is still rolling back from the last 2 s, so it is stopped by hand to meet the
    // condition for first gear.
    car->rigid()->set_velocity(Vector3::zero());
    StepSeconds(1.0f);
    EXPECT_EQ(car->direction, 1);
}

TEST_F(VehicleDrive, HandbrakeTurnReportsADriftOnlyForThePlayersOwnCar) {
    GameObject* ui = GameObject::Create("GameplayUI");
    auto* drift = ui->AddComponent<DriftManager>();
    // Joined up before any car is spawned, so it is there whenever a car looks for its manager.
    ui->AddComponent<GameplayUI>()->DriftMan = drift;
    TorvaCarControllerV* car = SpawnCar(tpl, Vector3(20, 0.05f, 20));
    car->automaticGear = true;
    // A bot of this client: its wrapper calls it the local player's, but it is not the player's own car.
    TorvaCarControllerV* bot = SpawnCar(tpl, Vector3(60, 0.05f, 20));
    // Cleared before the first step; the null manager below shows that such a car has nobody to
    // report to.
    bot->IsLocal = false;
    bot->automaticGear = true;
    StepSeconds(0.3f);
    EXPECT_EQ(car->manager.get(), drift);
    EXPECT_EQ(bot->manager.get(), nullptr);

    Drive(car, 1.0f);
    Drive(bot, 1.0f);
    StepSeconds(5.0f);
    ASSERT_GT(car->speed, 50.0f);
    EXPECT_FALSE(drift->isDrifting);
    Drive(car, 0.3f, 0.0f, 1.0f, 1.0f);
    // The bot gets the same inputs, so if it could report, its own values would reach the drift
    // manager too.
    Drive(bot, 0.3f, 0.0f, 1.0f, 1.0f);
    bool reported = false;
    // At most 75 steps, 1.5 s, ending at the first report, so the values below belong to the very
    // step that reported.
    for (int i = 0; i < 75 && !reported; ++i) {
        engine::PlayerLoop::Step(1, kStep);
        reported = drift->isDrifting;
    }
    EXPECT_TRUE(reported);
    EXPECT_TRUE(car->driftingNow);
    EXPECT_NE(car->driftAngle, 0.0f);
    EXPECT_FLOAT_EQ(drift->speed, car->speed);  // the bot never wrote here
}

TEST_F(VehicleDrive, DriftThresholdAndDriftAngleAsWritten) {
    TorvaCarControllerV* car = Car();
    car->canControl = false;
    struct Case {
        float slip, speed;
        bool drifting;
        float angle;
    };
    // The slip must be above 0.25, and its sign does not matter for the flag. At speed 40 a slip
    // of 0.26 gives an angle of 0.195, three quarters of it; at speed 8 the angle is 0 although
    // the car counts as drifting.
    for (Case c : {Case{0.25f, 40, false, 0}, Case{0.26f, 40, true, 0.195f}, Case{-0.26f, 8, true, 0}}) {
        // Set after the physics step so the frame step sees exactly these values.
        engine::Subscription sub;
        auto token = engine::PlayerLoop::AddSystem(engine::LoopPhase::FixedPhysics, "slip", [&] {
            car->RearLeftWheelCollider->wheelSlipAmountSideways = c.slip;
            car->RearRightWheelCollider->wheelSlipAmountSideways = c.slip;
            car->speed = c.speed;
        }, 1000);
        engine::PlayerLoop::Step(1, kStep);
        // Removed in each pass, because the callback holds this pass's case by reference and must
        // not run once that is gone.
        engine::PlayerLoop::RemoveSystem(token);
        EXPECT_EQ(car->driftingNow, c.drifting) << c.slip;
        EXPECT_NEAR(car->driftAngle, c.angle, 1e-5f) << c.slip << " at " << c.speed;
    }
}

TEST_F(VehicleDrive, CarOnItsRoofIsSetUprightThreeMetresHigher) {
    TorvaCarControllerV* car = SpawnCar(tpl, Vector3(20, 1.2f, 20), 30.0f);
    car->transform()->set_rotation(engine::Quaternion::Euler(0, 30, 180));
    StepSeconds(0.5f);
    // Makes sure the car really lies on its roof before the wait for the reset begins.
    ASSERT_NEAR(car->transform()->eulerAngles().z, 180.0f, 20.0f);
    float before = car->transform()->position().y;
    bool reset = false;
    for (int i = 0; i < 50 * 5 && !reset; ++i) {
        // Read just before the step, so the rise of 3 m is that of the reset step alone.
        float y = car->transform()->position().y;
        engine::PlayerLoop::Step(1, kStep);
        if (car->transform()->up().y > 0.99f) {
            reset = true;
            EXPECT_NEAR(car->transform()->position().y - y, 3.0f, 0.1f);
            EXPECT_NEAR(car->transform()->eulerAngles().y, 30.0f, 1.0f);
            // Half a second went by before the loop, so pass 125 is the earliest one allowed: 0.5
            // + 125 * 0.02 = 3.0.
            EXPECT_GE(0.5f + i * kStep, 3.0f);  // on the roof for more than 3 s first
        }
    }
    EXPECT_TRUE(reset);
    EXPECT_GT(before, 0.0f);
    StepSeconds(2.0f);
    EXPECT_GT(car->transform()->up().y, 0.95f);  // lands on its wheels
}

TEST_F(VehicleDrive, NonFiniteOrWildInputsNeverReachThePhysics) {
    TorvaCarControllerV* car = Car();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto in = std::make_shared<TorvaCarInputs>();
    in->throttleInput = nan;
    in->brakeInput = inf;
    in->steerInput = -inf;
    in->handbrakeInput = nan;
    in->clutchInput = nan;
    in->boostInput = 1e30f;
    car->inputs = in;
    // A remote stream may write anything into the gear fields.
    car->currentGear = 99;
    // Neither 1 nor -1, next to a gear far past the end of the table; the step has to bring the
    // gear back into range before anything is looked up by it.
    car->direction = 7;
    car->counterSteerInput = nan;
    auto expectSafe = [&](const char* when) {
        SCOPED_TRACE(when);
        // Infinity is treated like NaN and gives 0, not the nearest limit: a brake of infinity
        // becomes no brake, not a full one.
        EXPECT_EQ(car->throttleInput, 0.0f);
        EXPECT_EQ(car->brakeInput, 0.0f);
        EXPECT_EQ(car->steerInput, 0.0f);
        EXPECT_EQ(car->handbrakeInput, 0.0f);
        EXPECT_TRUE(std::isfinite(car->engineRPM));
        EXPECT_LT(car->currentGear, static_cast<int>(car->gears.size()));
        for (const auto& w : car->allWheelColliders()) {
            EXPECT_TRUE(std::isfinite(w->wheelCollider()->motorTorque));
            EXPECT_TRUE(std::isfinite(w->wheelCollider()->steerAngle));
        }
    };
    // Checked in the very step the values come in, before anything could settle them again.
    engine::PlayerLoop::Step(1, 0.02f);
    expectSafe("first step");
    StepSeconds(1.0f);
    expectSafe("a second later");
    Vector3 p = car->transform()->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // Finite values alone are not enough: a huge but finite push would show as the car leaving x =
    // 20.
    EXPECT_NEAR(p.x, 20.0f, 0.5f);
}

TEST_F(VehicleDrive, InputStepEdgeCases) {
    TorvaCarControllerV* car = Car();
    // No control: handbrake held, no gas, whatever the record says.
    car->canControl = false;
    Drive(car, 1.0f, 0.0f, 1.0f);
    engine::PlayerLoop::Step(1, kStep);
    EXPECT_EQ(car->throttleInput, 0.0f);
    EXPECT_EQ(car->handbrakeInput, 1.0f);
    // An AI writing the fields keeps them.
    car->externalController = true;
    // canControl is still false here, yet the written values stay, so the external controller
    // takes precedence over the rule that holds the handbrake.
    car->throttleInput = 0.6f;
    car->handbrakeInput = 0.0f;
    engine::PlayerLoop::Step(1, kStep);
    EXPECT_FLOAT_EQ(car->throttleInput, 0.6f);
    EXPECT_EQ(car->handbrakeInput, 0.0f);
    // Brake 0.04 is no brake. (A frame's inputs reach the wheels at the next physics step.)
    car->externalController = false;
    car->canControl = true;
    car->ESPAct = false;
    Drive(car, 0.0f, 0.04f);
    engine::PlayerLoop::Step(2, kStep);
    for (const auto& w : car->allWheelColliders()) EXPECT_EQ(w->wheelCollider()->brakeTorque, 0.0f);
    // Handbrake 0.6 with the brake: handbrake wheels get their share, the others keep their last torque.
    car->ABS = false;
    Drive(car, 0.0f, 1.0f);
    engine::PlayerLoop::Step(2, kStep);
    float frontBrake = car->FrontLeftWheelCollider->wheelCollider()->brakeTorque;
    // The full pedal gives this wheel 2000, the figure that the handbrake share is measured from:
    // 0.6 of it is 1200.
    EXPECT_FLOAT_EQ(frontBrake, 2000.0f);
    Drive(car, 0.0f, 0.0f, 0.0f, 0.6f);  // the foot brake let go: the front wheels keep theirs
    engine::PlayerLoop::Step(2, kStep);
    EXPECT_FLOAT_EQ(car->RearLeftWheelCollider->wheelCollider()->brakeTorque, 2000.0f * 0.6f);
    EXPECT_FLOAT_EQ(car->FrontLeftWheelCollider->wheelCollider()->brakeTorque, frontBrake);
    // Engine off: the engine winds down to rest and the gas is cut.
    car->KillEngine();
    Drive(car, 1.0f);
    // The pedal is held down the whole time, so the zero throttle shows the input being cut and
    // not a pedal let go.
    StepSeconds(2.0f);
    EXPECT_EQ(car->throttleInput, 0.0f);
    EXPECT_LT(car->engineRPM, 50.0f);
}

TEST_F(VehicleDrive, CreationClampsTheTemplateValues) {
    struct Case {
        float inertia, expected;
    };
    // A value that is too low is raised to 0.02, but one that is too high is not cut to a nearby
    // limit: 0.5 becomes 0.15, while 0.3 is kept.
    for (Case c : {Case{0.5f, 0.15f}, Case{0.01f, 0.02f}, Case{0.3f, 0.3f}}) {
        GameObject* go = GameObject::Create("Car");
        // Inactive first, so that the car's creation step waits; SetActive(true) then runs it with
        // the values written in between.
        go->SetActive(false);
        auto* car = go->AddComponent<TorvaCarControllerV>();
        car->engineInertia = c.inertia;
        car->gearShiftingThreshold = 3.0f;
        go->SetActive(true);
        EXPECT_FLOAT_EQ(car->engineInertia, c.expected);
        EXPECT_FLOAT_EQ(car->gearShiftingThreshold, 1.0f);
        EXPECT_TRUE(car->engineRunning);  // the settings start engines at creation
        EXPECT_EQ(car->steerAngleCurve->length(), 3);
    }
}

TEST_F(VehicleDrive, DelayedEngineStartAndAKillDuringIt) {
    TorvaCarControllerV* car = Car();
    car->KillEngine();
    // This only begins a start, which is complete within 1.1 s; until then engineStarting marks
    // it.
    car->StartEngine();
    EXPECT_TRUE(car->engineStarting);
    StepSeconds(1.1f);
    EXPECT_TRUE(car->engineRunning);
    EXPECT_FLOAT_EQ(car->fuelInput, 1.0f);
    car->KillEngine();
    car->StartEngine();
    StepSeconds(0.5f);
    car->KillEngine();  // within the start: it stays off
    // By now 1.5 s have gone by since StartEngine, longer than a full start needs, so a start left
    // pending would have shown.
    StepSeconds(1.0f);
    EXPECT_FALSE(car->engineRunning);
    // With the engine off this call starts it, and the same delay applies.
    car->KillOrStartEngine();
    StepSeconds(1.1f);
    EXPECT_TRUE(car->engineRunning);
}

}  // namespace
