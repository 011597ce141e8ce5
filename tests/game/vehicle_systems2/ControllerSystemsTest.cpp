// The car controller's assists, power extras, sounds, contact effects, events and commands,
// on the shipped test car, stepped by hand at 50 steps a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../vehicle/VehicleTestWorld.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Instantiate.h"
#include "game/VehicleController/CarController.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarFuelStation.h"

using engine::GameObject;
using engine::Vector3;
using Car = TorvaCarControllerV;

namespace {

constexpr float kStep = 0.02f;

void Frames(int n) {
    engine::PlayerLoop::Step(n, kStep);
}

std::shared_ptr<engine::AudioClip> Clip(const char* name) {
    return engine::Resources::Load<engine::AudioClip>(std::string("audio/") + name);
}

engine::AudioSource* SourceNamed(Car* car, const std::string& name) {
    engine::Transform* holder = car->transform()->Find("All Audio Sources");
    if (!holder) return nullptr;
    for (engine::Transform* c : holder->children())
        if (c->gameObject()->name() == name) return c->GetComponent<engine::AudioSource>();
    return nullptr;
}

int CountSources(Car* car, const std::string& name) {
    engine::Transform* holder = car->transform()->Find("All Audio Sources");
    int n = 0;
    if (holder)
        for (engine::Transform* c : holder->children()) n += c->gameObject()->name() == name ? 1 : 0;
    return n;
}

// Counts the car's collision events for as long as it lives.
class CollisionCounter : public engine::Component {
public:
    int calls = 0;
    std::vector<Vector3> impulses;
    engine::Subscription subscription;
    void OnEnable() override {
        subscription = Car::Listen(this, Car::OnKVTPlayerCollision, [this](Car*, const engine::Collision& c) {
            ++calls;
            impulses.push_back(c.impulse);
        });
    }
    void OnDisable() override { subscription.Reset(); }
};

// Counts every contact report that reaches the car's root.
class ReportProbe : public engine::Component {
public:
    int enters = 0;
    void OnCollisionEnter(const engine::Collision&) override { ++enters; }
};

// Stands in for the driving camera (the car finds it by its type name).
class FakeDrivingCamera : public engine::Component {
public:
    const char* typeName() const override { return "TorvaCarCamera"; }
};

class ControllerSystems : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }

    // The shipped test car on a flat asphalt ground; `adjust` runs before the car wakes up.
    template <class F>
    Car* SpawnTestCar(F adjust, Vector3 at = Vector3(0, 0.05f, 0)) {
        if (!engine::GameObject::Find("Ground"))
            vehicle_test::MakeGround("Ground", 0, 0, 600, 600, 0.0f, "PhysicMaterials/Asphalt");
        GameObject* prefab = engine::Resources::LoadPrefab("vehicle/Cars/TestCar");
        EXPECT_NE(prefab, nullptr);
        GameObject* hold = GameObject::Create("Hold");
        hold->SetActive(false);
        GameObject* go = engine::Instantiate(prefab, hold->transform());
        Car* car = go->GetComponent<Car>();
        // The tests hand the car its inputs themselves.
        if (auto* wrapper = go->GetComponent<XQ::VehicleController::CarController>()) wrapper->OverrideInputs = true;
        adjust(car);
        go->transform()->SetParent(nullptr, false);
        go->transform()->set_position(at);
        engine::Object::DestroyImmediate(hold);
        return car;
    }
    Car* SpawnTestCar() {
        return SpawnTestCar([](Car*) {});
    }
    static void Hold(Car* car, float throttle, float brake = 0.0f, float steer = 0.0f, float boost = 0.0f) {
        auto in = std::make_shared<TorvaCarInputs>();
        in->throttleInput = throttle;
        in->brakeInput = brake;
        in->steerInput = steer;
        in->boostInput = boost;
        car->inputs = in;
    }
};

// ---- steering limiter, counter-steer and stability check ------------------------------------------

TEST_F(ControllerSystems, SteeringLimiterAndCounterSteerAsTheSlipSays) {
    Car* car = SpawnTestCar();
    Frames(1);
    struct Case {
        float speed, slip, steer, expected;
    };
    const Case cases[] = {
        {50, 0.3f, 1.0f, 0.7f},  {50, 0.3f, -1.0f, -0.7f}, {50, 0.3f, 0.5f, 0.5f},
        {50, 1.2f, -1.0f, 0.2f}, {50, 1.2f, 1.0f, 0.2f},   {50, -3.0f, 0.4f, -1.0f},
        {50, 0.0f, 1.0f, 1.0f},  {4, 3.0f, 0.8f, 0.8f},  // too slow: nothing is limited
    };
    for (const Case& c : cases) {
        car->speed = c.speed;
        for (const auto& w : car->allWheelColliders()) w->wheelSlipAmountSideways = c.slip;
        car->steerInput = c.steer;
        car->SteeringAssistance();
        EXPECT_NEAR(car->steerInput, c.expected, 1e-5f) << "slip " << c.slip << " steer " << c.steer;
    }
    car->speed = 50;
    car->driftAngle = -0.3f;
    car->SteeringAssistance();
    EXPECT_FLOAT_EQ(car->counterSteerInput, 0.5f * -0.3f);
    car->useSteeringLimiter = false;
    car->steerInput = 1.0f;
    car->SteeringAssistance();
    EXPECT_FLOAT_EQ(car->steerInput, 1.0f);
}

TEST_F(ControllerSystems, StabilityCheckFindsUnderAndOversteerAndABrokenOneFindsNothing) {
    Car* car = SpawnTestCar();
    Frames(1);
    auto slips = [&](float front, float rear) {
        car->FrontLeftWheelCollider->wheelSlipAmountSideways = front / 2;
        car->FrontRightWheelCollider->wheelSlipAmountSideways = front / 2;
        car->RearLeftWheelCollider->wheelSlipAmountSideways = rear / 2;
        car->RearRightWheelCollider->wheelSlipAmountSideways = rear / 2;
    };
    slips(0.49f, -0.49f);
    car->ESPCheck(0);
    EXPECT_FALSE(car->ESPAct);
    slips(-0.5f, 0.1f);
    car->ESPCheck(0);
    EXPECT_TRUE(car->underSteering && car->ESPAct && !car->overSteering);
    EXPECT_FLOAT_EQ(car->frontSlip, -0.5f);
    slips(0.0f, 0.6f);
    car->ESPCheck(0);
    EXPECT_TRUE(car->overSteering && car->ESPAct && !car->underSteering);
    car->ESPBroken = true;
    car->ESPCheck(0);
    EXPECT_FALSE(car->ESPAct || car->overSteering || car->underSteering);
    EXPECT_EQ(car->rearSlip, 0.0f);
}

// ---- traction control and ABS on the road -----------------------------------------------------------

TEST_F(ControllerSystems, TractionControlCutsWheelspinAndReleasesWithGrip) {
    Car* car = SpawnTestCar();
    car->StartEngine(true);
    Frames(5);
    auto* rl = car->RearLeftWheelCollider.get();
    // The asphalt lets a tyre slip 0.25 before the control acts.
    struct Case {
        float slip;
        bool acts;
    };
    for (const Case& c : {Case{0.2f, false}, Case{0.25f, false}, Case{0.6f, true}, Case{0.1f, false}}) {
        // A turning wheel: the control leaves a wheel at rest alone.
        rl->wheelCollider()->motorTorque = 0;
        car->speed = 20;
        engine::Rigidbody* body = car->rigid();
        body->set_velocity(car->transform()->forward() * 6.0f);
        Frames(1);
        rl->wheelSlipAmountForward = c.slip;
        rl->ApplyMotorTorque(1000.0f);
        float applied = rl->wheelCollider()->motorTorque;
        EXPECT_EQ(car->TCSAct, c.acts) << c.slip;
        if (c.acts) {
            float t = 1000.0f - c.slip * 1000.0f * car->TCSStrength;
            EXPECT_NEAR(applied, std::max(0.0f, t - t * c.slip * car->TCSStrength), 0.5f);
        } else {
            EXPECT_FLOAT_EQ(applied, 1000.0f) << c.slip;
        }
    }
}

TEST_F(ControllerSystems, AbsReleasesALockingWheelAndLetsGoOnceItRolls) {
    auto brakeFrom = [&](bool abs, int& releasedSteps, float& worstSlip) {
        Car* car = SpawnTestCar([](Car* c) { c->automaticGear = false; });
        car->StartEngine(true);
        Frames(2);  // the first frame applies the driving preset, ABS flag included
        car->ABS = abs;
        car->rigid()->set_velocity(car->transform()->forward() * 25.0f);
        Hold(car, 0, 1);
        releasedSteps = 0;
        worstSlip = 0;
        for (int i = 0; i < 100; ++i) {
            Frames(1);
            engine::WheelHit hit;
            car->FrontLeftWheelCollider->wheelCollider()->GetGroundHit(hit);
            worstSlip = std::max(worstSlip, std::abs(hit.forwardSlip));
            if (car->ABSAct) {
                ++releasedSteps;
                EXPECT_EQ(car->FrontLeftWheelCollider->wheelCollider()->brakeTorque == 0.0f ||
                              car->FrontRightWheelCollider->wheelCollider()->brakeTorque == 0.0f ||
                              car->RearLeftWheelCollider->wheelCollider()->brakeTorque == 0.0f ||
                              car->RearRightWheelCollider->wheelCollider()->brakeTorque == 0.0f,
                          true);
            }
        }
        return car;
    };
    int released = 0;
    float slip = 0;
    Car* locked = brakeFrom(false, released, slip);
    EXPECT_EQ(released, 0);
    EXPECT_GE(slip, 0.35f);  // without ABS the wheels lock
    engine::Object::DestroyImmediate(locked->gameObject());

    Car* car = brakeFrom(true, released, slip);
    EXPECT_GT(released, 0);
    // Stopped, the wheels no longer slip: the brakes hold again.
    Frames(50);
    EXPECT_LT(car->speed, 1.0f);
    EXPECT_FALSE(car->ABSAct);
    EXPECT_GT(car->FrontLeftWheelCollider->wheelCollider()->brakeTorque, 0.0f);
}

// ---- nitrous, turbo, fuel and heat ------------------------------------------------------------------

TEST_F(ControllerSystems, NitrousDrainsWhileUsedStopsAtFiveAndRefillsThreeSecondsLater) {
    Car* car = SpawnTestCar([](Car* c) { c->useNOS = true; });
    car->StartEngine(true);
    ASSERT_NE(SourceNamed(car, "NOS Sound AudioSource"), nullptr);
    EXPECT_FALSE(car->NOSSound->isPlaying());  // no blow-off as the car appears
    Frames(5);
    EXPECT_FALSE(car->blowSound->isPlaying());

    Hold(car, 1, 0, 0, 1);
    Frames(50);
    EXPECT_NEAR(car->NoS, 100.0f - 25.0f * 1.0f, 0.6f);
    EXPECT_TRUE(car->NOSSound->isPlaying());
    for (int i = 0; i < 200 && car->NoS > 5.0f; ++i) Frames(1);
    EXPECT_LE(car->NoS, 5.0f);
    EXPECT_GT(car->NoS, 4.4f);
    float empty = car->NoS;

    Hold(car, 1, 0, 0, 0);  // let go of the boost
    Frames(1);
    EXPECT_FALSE(car->NOSSound->isPlaying());
    EXPECT_TRUE(car->blowSound->isPlaying());
    Frames(145);  // under 3 s since the last use: no refill yet
    EXPECT_FLOAT_EQ(car->NoS, empty);
    Frames(60);
    EXPECT_NEAR(car->NoS, empty + 25.0f / 1.5f * 0.02f * 55.0f, 1.5f);
    Frames(500);
    EXPECT_GE(car->NoS, 100.0f);
    // Held at an empty tank, the boost is not spent and the tank refills meanwhile.
    car->NoS = 5.0f;
    car->NoSRegenerateTime = 0.0f;
    Hold(car, 1, 0, 0, 1);
    Frames(10);
    EXPECT_FLOAT_EQ(car->NoS, 5.0f);
    EXPECT_EQ(car->boostInput, 1.0f);  // the input step still passes it (at least 5)
    EXPECT_LT(car->NoS, 100.0f + 25.0f / 1.5f * 0.02f + 1e-3f);  // at most one step's refill over

    // A boost needs throttle: the input step drops it below three quarters of the pedal.
    Hold(car, 0.7f, 0, 0, 1);
    Frames(2);
    EXPECT_EQ(car->boostInput, 0.0f);
}

TEST_F(ControllerSystems, TurboBuildsAtFullThrottleAndBlowsOffOnceWhenReleased) {
    Car* car = SpawnTestCar([](Car* c) { c->useTurbo = true; });
    car->StartEngine(true);
    ASSERT_NE(car->turboSound.get(), nullptr);
    ASSERT_NE(car->blowSound.get(), nullptr);
    car->NGear = true;           // revving in neutral reaches the red line
    car->useRevLimiter = false;  // a bouncing limiter would blow off on its own
    Hold(car, 1);
    Frames(150);
    EXPECT_GT(car->turboBoost, 28.0f);
    EXPECT_LE(car->turboBoost, 30.0f);
    EXPECT_GT(car->turboSound->volume(), 0.9f);
    EXPECT_FALSE(car->blowSound->isPlaying());

    Hold(car, 0);
    int starts = 0;
    bool was = false;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        bool now = car->blowSound->isPlaying();
        starts += now && !was ? 1 : 0;
        was = now;
    }
    EXPECT_EQ(starts, 1);
    EXPECT_LT(car->turboBoost, 10.0f);
}

TEST_F(ControllerSystems, FuelBurnsWithEngineSpeedStopsTheEngineEmptyAndAStationRefillsIt) {
    Car* car = SpawnTestCar([](Car* c) {
        c->useFuelConsumption = true;
        c->fuelTankCapacity = 2.0f;
        c->fuelTank = 1.0f;
        c->fuelConsumptionRate = 10.0f;
    });
    car->StartEngine(true);
    double expected = 1.0;
    for (int i = 0; i < 50; ++i) {
        Frames(1);
        expected -= car->engineRPM / 10000.0 * 10.0 * 0.02;
    }
    EXPECT_NEAR(car->fuelTank, expected, 1e-3);
    EXPECT_TRUE(car->engineRunning);
    Frames(300);  // about a unit per second at idle: empty
    EXPECT_EQ(car->fuelTank, 0.0f);
    EXPECT_EQ(car->fuelInput, 0.0f);
    EXPECT_FALSE(car->engineRunning);
    Hold(car, 1);
    Frames(20);
    EXPECT_EQ(car->throttleInput, 0.0f);

    // A fuel station around the parked car fills the tank up to its capacity.
    GameObject* station = GameObject::Create("Fuel Station");
    station->transform()->set_position(car->transform()->position());
    auto* box = station->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = Vector3(8, 4, 8);
    station->AddComponent<TorvaCarFuelStation>()->refillSpeed = 1.0f;
    Frames(100);
    EXPECT_NEAR(car->fuelTank, 2.0f * 0.99f, 0.05f);
    Frames(100);
    EXPECT_EQ(car->fuelTank, 2.0f);
    car->StartEngine(true);
    Frames(20);
    EXPECT_TRUE(car->engineRunning);
    EXPECT_GT(car->throttleInput, 0.0f);
    car->fuelTank = 50.0f;  // more than fits is cut to the tank
    Frames(1);
    EXPECT_LE(car->fuelTank, 2.0f);
}

TEST_F(ControllerSystems, EngineHeatRisesWithEngineSpeedIsCooledAboveTheThresholdAndStaysInRange) {
    Car* car = SpawnTestCar([](Car* c) {
        c->useEngineHeat = true;
        c->engineHeatRate = 4.0f;
    });
    car->StartEngine(true);
    car->NGear = true;
    Hold(car, 0.5f);
    Frames(50);
    double heat = car->engineHeat;
    ASSERT_GT(heat, 15.0);
    for (int i = 0; i < 50; ++i) {
        Frames(1);
        heat += car->engineRPM / 10000.0 * 4.0 * 0.02;
        if (heat > 90.0) heat -= 1.0 * 0.02;
        heat -= 0.1 * 0.02;
        heat = std::clamp(heat, 15.0, 120.0);
    }
    EXPECT_NEAR(car->engineHeat, heat, 1e-3);

    // Near the red line the water cooling holds the engine near the threshold, not at the cap.
    car->engineHeat = 85.0f;
    car->engineHeatRate = 1.0f;
    Hold(car, 1);
    Frames(50 * 30);
    EXPECT_GT(car->engineHeat, 88.0f);
    EXPECT_LT(car->engineHeat, 91.0f);

    // Switched off it cools down to the floor and no lower.
    float hot = car->engineHeat;
    car->KillEngine();
    Frames(50 * 30);
    EXPECT_LT(car->engineHeat, hot - 2.5f);
    car->engineHeat = 14.0f;
    Frames(1);
    EXPECT_EQ(car->engineHeat, 15.0f);
}

// ---- sounds -----------------------------------------------------------------------------------------

TEST_F(ControllerSystems, EngineLayersFollowEngineSpeedAndThrottle) {
    Car* car = SpawnTestCar([](Car* c) {
        c->audioType = Car::AudioType::ThreeSource;
        c->engineClipHigh = Clip("engine_high");
        c->engineClipMed = Clip("engine_medium");
        c->engineClipLow = Clip("engine_low");
        c->engineClipIdle = Clip("engine_idle");
    });
    for (const char* n :
         {"Engine Sound High AudioSource", "Engine Sound Medium AudioSource", "Engine Sound Low AudioSource",
          "Engine Sound High Off AudioSource", "Engine Sound Medium Off AudioSource",
          "Engine Sound Low Off AudioSource", "Engine Sound Idle AudioSource", "Reverse Sound AudioSource",
          "Wind Sound AudioSource", "Brake Sound AudioSource"})
        EXPECT_EQ(CountSources(car, n), 1) << n;
    // The off-throttle twins play the same recording.
    EXPECT_EQ(car->engineSoundHighOff->clip(), car->engineClipHigh);

    car->KillEngine();
    Frames(3);
    EXPECT_EQ(car->engineSoundHigh->pitch(), 0.0f);  // engine off
    EXPECT_EQ(car->engineSoundIdle->volume(), 0.0f);

    car->StartEngine(true);
    car->NGear = true;
    car->useRevLimiter = false;
    Frames(10);
    float idlePitch = car->engineSoundLow->pitch();
    EXPECT_NEAR(idlePitch, 0.75f + (1.75f - 0.75f) * car->engineRPM / 7000.0f, 1e-4f);
    EXPECT_GT(car->engineSoundIdle->volume(), 0.6f);
    EXPECT_TRUE(car->engineSoundLow->isPlaying());

    // Revving: the pitch rises with the engine speed, step by step, to the top at the red line.
    Hold(car, 1);
    float last = idlePitch;
    float lastRpm = car->engineRPM;
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        if (car->engineRPM > lastRpm + 1.0f) {
            EXPECT_GT(car->engineSoundLow->pitch(), last);
        }
        last = car->engineSoundLow->pitch();
        lastRpm = car->engineRPM;
    }
    Frames(50);
    float R = std::min(car->engineRPM / 7000.0f, 1.0f);
    EXPECT_GT(R, 0.95f);
    EXPECT_NEAR(car->engineSoundHigh->pitch(), 0.75f + R, 1e-4f);
    EXPECT_NEAR(car->engineSoundHigh->volume(),
                std::clamp(2 * R - 1, 0.0f, 1.0f) * 0.85f * car->throttleInput, 1e-3f);
    EXPECT_LT(car->engineSoundIdle->volume(), 0.05f);

    // Off the throttle at speed the sound moves to the off-throttle twins (the physics step
    // hears of the pedal one frame later).
    Hold(car, 0);
    Frames(2);
    R = std::min(car->engineRPM / 7000.0f, 1.0f);
    float h = std::clamp(2 * R - 1, 0.0f, 1.0f) * 0.85f;
    EXPECT_EQ(car->engineSoundHigh->volume(), 0.0f);
    EXPECT_NEAR(car->engineSoundHighOff->volume(), h, 1e-3f);
    EXPECT_NEAR(car->engineSoundLowOff->volume(), 0.85f * (1.0f + (0.25f - 1.0f) * R), 1e-3f);
}

TEST_F(ControllerSystems, WindBrakeAndReversingSoundsFollowTheCar) {
    Car* car = SpawnTestCar();
    car->StartEngine(true);
    EXPECT_EQ(car->audioType, Car::AudioType::OneSource);
    EXPECT_EQ(SourceNamed(car, "Engine Sound Medium AudioSource"), nullptr);
    Frames(2);
    car->rigid()->set_velocity(car->transform()->forward() * (150.0f / 3.6f));
    Frames(1);
    EXPECT_NEAR(car->windSound->volume(), std::min(car->speed / 300.0f, 1.0f) * 0.1f, 1e-4f);
    EXPECT_TRUE(car->windSound->isPlaying());
    EXPECT_GE(car->windSound->pitch(), 0.9f);
    EXPECT_LE(car->windSound->pitch(), 1.0f);
    EXPECT_EQ(car->brakeSound->volume(), 0.0f);
    Hold(car, 0, 1);
    float loudest = 0;
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        loudest = std::max(loudest, car->brakeSound->volume());
    }
    EXPECT_GT(loudest, 0.0f);
    EXPECT_LE(loudest, 0.1f);

    // Stopped and still braking, the automatic gearbox goes into reverse and the whine follows
    // the reversing speed against the first gear's top speed.
    Frames(250);
    Hold(car, 0, 1);
    Frames(100);
    ASSERT_EQ(car->direction, -1);
    ASSERT_GT(car->speed, 1.0f);
    float expected = std::min(car->speed / static_cast<float>(car->gears[0].maxSpeed), 1.0f);
    EXPECT_NEAR(car->reversingSound->volume(), expected, 0.02f);
    EXPECT_FLOAT_EQ(car->reversingSound->pitch(), car->reversingSound->volume());
    EXPECT_TRUE(car->reversingSound->isPlaying());
    Hold(car, 1, 0);  // in reverse the gas pedal brakes; stopped, first gear comes back
    Frames(100);
    EXPECT_NE(car->direction, -1);
    EXPECT_FALSE(car->reversingSound->isPlaying());
    EXPECT_EQ(car->reversingSound->volume(), 0.0f);
}

// ---- contacts ---------------------------------------------------------------------------------------

// Spark templates that idle until thrown and stop a moment later.
GameObject* SparkTemplate(const char* name, bool loop) {
    GameObject* t = GameObject::Create(name);
    t->SetActive(false);
    auto* ps = t->AddComponent<engine::ParticleSystem>();
    ps->main.loop = loop;
    ps->main.duration = 0.2f;
    ps->main.startLifetime = 0.1f;
    return t;
}

class ContactEffects : public ControllerSystems {
protected:
    void SetUp() override {
        ControllerSystems::SetUp();
        settings = TorvaCarSettings::Instance();
        ASSERT_NE(settings, nullptr);
        settings->contactParticles = TorvaCarTemplate(SparkTemplate("Sparks", false));
        settings->scratchParticles = TorvaCarTemplate(SparkTemplate("Scrapes", true));
        car = SpawnTestCar();
        car->gameObject()->AddComponent<CollisionCounter>();
        Frames(2);
        counter = car->GetComponent<CollisionCounter>();
        body = car->transform()->Find("Body")->GetComponent<engine::Collider>();
    }
    void TearDown() override {
        settings->contactParticles = TorvaCarTemplate();
        settings->scratchParticles = TorvaCarTemplate();
        ControllerSystems::TearDown();
    }
    // A report of the car against `other`, as the physics sends it.
    engine::Collision Hit(GameObject* other, float relativeSpeed, float impulse, int points = 1) {
        engine::Collision c;
        c.gameObject = other;
        c.collider = other->GetComponent<engine::Collider>();
        c.transform = other->transform();
        c.relativeVelocity = Vector3(0, 0, relativeSpeed);
        c.impulse = Vector3(0, 0, -impulse);
        for (int i = 0; i < points; ++i) {
            engine::ContactPoint p;
            p.point = car->transform()->position() + Vector3(0.3f * static_cast<float>(i), 0.5f, 2.1f);
            p.thisCollider = body;
            p.otherCollider = c.collider;
            c.contacts.push_back(p);
        }
        return c;
    }
    GameObject* Obstacle(const char* name) {
        GameObject* o = GameObject::Create(name);
        o->AddComponent<engine::BoxCollider>();
        o->transform()->set_position(Vector3(50, 0.5f, 50));
        return o;
    }
    int PlayingSparks() const {
        int n = 0;
        for (auto& ps : car->contactSparkeList) n += ps && ps->isPlaying() ? 1 : 0;
        return n;
    }
    TorvaCarSettings* settings = nullptr;
    Car* car = nullptr;
    CollisionCounter* counter = nullptr;
    engine::Collider* body = nullptr;
};

TEST_F(ContactEffects, AnImpactFromFiveMetresASecondRaisesTheEventDamagesSoundsAndSparksOnce) {
    GameObject* slowWall = Obstacle("Slow");
    car->OnCollisionEnter(Hit(slowWall, 4.9f, 5000));
    EXPECT_EQ(counter->calls, 0);
    EXPECT_EQ(car->damage.carController(), nullptr);
    EXPECT_EQ(CountSources(car, "Crash Sound AudioSource"), 0);
    EXPECT_TRUE(car->contactSparkeList.empty());
    car->OnCollisionExit(Hit(slowWall, 0, 0));

    GameObject* wall = Obstacle("Wall");
    car->OnCollisionEnter(Hit(wall, 5.0f, 5000));
    EXPECT_EQ(counter->calls, 1);
    EXPECT_EQ(car->damage.carController(), car);
    EXPECT_FALSE(car->damage.repaired);
    ASSERT_EQ(CountSources(car, "Crash Sound AudioSource"), 1);
    EXPECT_FLOAT_EQ(car->crashSound->volume(), 0.5f);
    EXPECT_TRUE(car->crashSound->isPlaying());
    ASSERT_EQ(car->contactSparkeList.size(), 5u);
    EXPECT_EQ(PlayingSparks(), 1);
    EXPECT_EQ(car->contactSparkeList[0]->transform()->parent(), car->allContactParticles->transform());

    // The second collider of the car reports the same wall in the same step: one contact.
    engine::Collision again = Hit(wall, 6.0f, 6000);
    car->OnCollisionEnter(again);
    car->OnCollisionStay(again);
    EXPECT_EQ(counter->calls, 1);
    EXPECT_EQ(CountSources(car, "Crash Sound AudioSource"), 1);
    EXPECT_EQ(PlayingSparks(), 1);
    // One pair ends, the other still touches: the contact goes on, and the next step has one
    // scrape report however many pairs send one.
    car->OnCollisionExit(again);
    Frames(1);
    car->OnCollisionStay(Hit(wall, 3.0f, 100));
    car->OnCollisionStay(Hit(wall, 3.0f, 100));
    EXPECT_EQ(counter->calls, 2);
    car->OnCollisionExit(again);
    // After the contact ends the wall can be hit anew.
    Frames(1);
    car->OnCollisionEnter(Hit(wall, 8.0f, 20000));
    EXPECT_EQ(counter->calls, 3);
    EXPECT_EQ(car->crashSound->volume(), 1.0f);  // twice the reference impulse, held at full
    EXPECT_EQ(CountSources(car, "Crash Sound AudioSource"), 2);
}

TEST_F(ContactEffects, RemoteCarsHitWithoutTheEventAndFilteredLayersOnlyRaiseIt) {
    car->IsLocal = false;
    car->OnCollisionEnter(Hit(Obstacle("A"), 10, 8000));
    EXPECT_EQ(counter->calls, 0);
    EXPECT_EQ(car->damage.carController(), car);
    EXPECT_EQ(CountSources(car, "Crash Sound AudioSource"), 1);
    EXPECT_EQ(PlayingSparks(), 1);

    car->IsLocal = true;
    GameObject* ghost = Obstacle("Ghost");
    ghost->set_layer(5);
    car->damage.damageFilter = engine::LayerMask(~(1 << 5));
    car->OnCollisionEnter(Hit(ghost, 10, 8000));
    EXPECT_EQ(counter->calls, 1);
    EXPECT_EQ(CountSources(car, "Crash Sound AudioSource"), 1);
    EXPECT_EQ(PlayingSparks(), 1);
}

TEST_F(ContactEffects, SparkPoolThrowsOneSystemPerImpactUntilAllAreBusy) {
    for (int i = 0; i < 6; ++i) {
        std::string name = "Box" + std::to_string(i);
        car->OnCollisionEnter(Hit(Obstacle(name.c_str()), 10, 4000));
    }
    EXPECT_EQ(PlayingSparks(), 5);
    EXPECT_FLOAT_EQ(car->contactSparkeList[4]->emission.rateOverTime.constant(), 4000.0f / 500.0f);
    Frames(50);  // the sparks die down and are free again
    EXPECT_EQ(PlayingSparks(), 0);
    car->OnCollisionEnter(Hit(Obstacle("Late"), 10, 4000));
    EXPECT_EQ(PlayingSparks(), 1);
    EXPECT_EQ(car->contactSparkeList.size(), 5u);
}

TEST_F(ContactEffects, ASlowScrapeThrowsScrapeSparksAndTheEventEveryStepButNoCrash) {
    GameObject* rail = Obstacle("Rail");
    car->OnCollisionEnter(Hit(rail, 3.0f, 800, 3));
    EXPECT_EQ(counter->calls, 0);
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        car->OnCollisionStay(Hit(rail, 3.0f, 800, 3));
    }
    EXPECT_EQ(counter->calls, 5);
    EXPECT_EQ(CountSources(car, "Crash Sound AudioSource"), 0);
    EXPECT_EQ(car->damage.carController(), nullptr);
    ASSERT_EQ(car->scratchSparkeList.size(), 5u);
    int playing = 0;
    for (auto& ps : car->scratchSparkeList) playing += ps->isPlaying() ? 1 : 0;
    EXPECT_EQ(playing, 3);  // one per contact point
    EXPECT_FLOAT_EQ(car->scratchSparkeList[0]->emission.rateOverTime.constant(), 3.0f);

    Frames(1);
    car->OnCollisionStay(Hit(rail, 1.0f, 10, 3));  // nearly still: no sparks, no event
    EXPECT_EQ(counter->calls, 5);
    EXPECT_FALSE(car->scratchSparkeList[0]->emission.enabled);
    Frames(1);
    car->OnCollisionStay(Hit(rail, 4.0f, 10, 3));  // faster again: the sparks come back
    EXPECT_TRUE(car->scratchSparkeList[0]->emission.enabled);
    car->OnCollisionExit(Hit(rail, 0, 0));
    for (auto& ps : car->scratchSparkeList) EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ControllerSystems, ADriveIntoTheTestMapsWallReachesTheDamageRecordWithOneEventAndOneCrash) {
    ASSERT_TRUE(engine::SceneManager::LoadScene("TestDrive"));
    Car* car = engine::FindObjectOfType<Car>();
    ASSERT_NE(car, nullptr);
    // A bumper overlapping the body's nose: two colliders of the car meet the wall together.
    GameObject* bumper = GameObject::Create("Bumper");
    bumper->transform()->SetParent(car->transform(), false);
    bumper->transform()->set_localPosition(Vector3(0, 0.55f, 2.0f));
    bumper->AddComponent<engine::BoxCollider>()->size = Vector3(1.8f, 0.4f, 0.3f);
    auto* probe = car->gameObject()->AddComponent<ReportProbe>();
    auto* counter = car->gameObject()->AddComponent<CollisionCounter>();

    // Straight at the north wall, 15 m short of it, at 54 km/h.
    car->transform()->set_position(Vector3(0, 0.05f, 132));
    car->StartEngine(true);
    Hold(car, 1);
    Frames(5);
    car->rigid()->set_velocity(car->transform()->forward() * 15.0f);
    for (int i = 0; i < 150 && counter->calls == 0; ++i) Frames(1);
    ASSERT_EQ(counter->calls, 1);
    EXPECT_GE(probe->enters, 2);  // the physics sent a report for each collider
    EXPECT_GT(counter->impulses[0].magnitude(), 5000.0f);
    Frames(1);
    EXPECT_EQ(CountSources(car, "Crash Sound AudioSource"), 1);
    EXPECT_EQ(car->damage.carController(), car);
    EXPECT_FALSE(car->damage.contactPoints.empty());
    EXPECT_FALSE(car->damage.repaired);
    EXPECT_LT(car->rigid()->velocity().z, 5.0f);  // the wall stopped the car
}

// ---- events and commands ----------------------------------------------------------------------------

TEST_F(ControllerSystems, EventsNeverReachADestroyedListenerAndADestroyedCarIsAnnounced) {
    Car* car = SpawnTestCar();
    GameObject* listener = GameObject::Create("Listener");
    auto* c = listener->AddComponent<CollisionCounter>();
    // A subscription kept beyond its owner (as a careless listener would) still never calls it.
    int calls = 0;
    engine::Subscription leaked =
        Car::Listen(c, Car::OnKVTPlayerCollision, [&calls](Car*, const engine::Collision&) { ++calls; });
    engine::Collision hit;
    Car::OnKVTPlayerCollision.Invoke(car, hit);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c->calls, 1);
    engine::Object::Destroy(listener);
    Frames(1);
    Car::OnKVTPlayerCollision.Invoke(car, hit);
    EXPECT_EQ(calls, 1);

    // The car announces its end, and its driving camera rides off the car first.
    GameObject* cam = GameObject::Create("Driving Camera");
    cam->AddComponent<FakeDrivingCamera>();
    cam->transform()->SetParent(car->transform(), false);
    std::vector<Car*> gone;
    engine::Subscription s(Car::OnQVRPlayerDestroyed, [&gone](Car* car) { gone.push_back(car); });
    engine::Object::Destroy(car->gameObject());
    Frames(1);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0], car);
    ASSERT_NE(GameObject::Find("Driving Camera"), nullptr);
    EXPECT_EQ(cam->transform()->parent(), nullptr);
}

TEST_F(ControllerSystems, InputManagerCommandsSwitchIndicatorsLightsAndEngine) {
    Car* car = SpawnTestCar();
    using I = Car::IndicatorsOn;
    car->QVR_InputManager_OnIndicatorHazard();
    EXPECT_EQ(car->indicatorsOn, I::All);
    car->QVR_InputManager_OnIndicatorHazard();
    EXPECT_EQ(car->indicatorsOn, I::Off);
    car->QVR_InputManager_OnIndicatorRight();
    EXPECT_EQ(car->indicatorsOn, I::Right);
    car->QVR_InputManager_OnIndicatorLeft();
    EXPECT_EQ(car->indicatorsOn, I::Left);
    car->QVR_InputManager_OnIndicatorLeft();
    EXPECT_EQ(car->indicatorsOn, I::Off);
    car->QVR_InputManager_OnLowBeamHeadlights();
    car->QVR_InputManager_OnHighBeamHeadlights();
    EXPECT_TRUE(car->lowBeamHeadLightsOn && car->highBeamHeadLightsOn);
    car->QVR_InputManager_OnHighBeamHeadlights();
    EXPECT_FALSE(car->highBeamHeadLightsOn);

    car->KillEngine();
    car->QVR_InputManager_OnStartStopEngine();
    EXPECT_TRUE(car->engineStarting);
    Frames(55);
    EXPECT_TRUE(car->engineRunning);
    car->QVR_InputManager_OnStartStopEngine();
    EXPECT_FALSE(car->engineRunning);
    EXPECT_EQ(car->fuelInput, 0.0f);

    // A car the driver may not control, or one an AI drives, ignores them all.
    for (int gate = 0; gate < 2; ++gate) {
        car->canControl = gate != 0;
        car->externalController = gate == 0 ? false : true;
        car->QVR_InputManager_OnIndicatorHazard();
        car->QVR_InputManager_OnLowBeamHeadlights();
        car->QVR_InputManager_OnStartStopEngine();
        EXPECT_EQ(car->indicatorsOn, I::Off);
        EXPECT_TRUE(car->lowBeamHeadLightsOn);
        EXPECT_FALSE(car->engineStarting);
    }
    car->DetachTrailer();  // nothing in tow: nothing happens
    EXPECT_EQ(car->attachedTrailer.get(), nullptr);
}

}  // namespace
