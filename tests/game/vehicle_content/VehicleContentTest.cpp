// The shipped test map and its vehicles, headless: the test car's lamps follow its switches and
// pedals, and the map's trailer hitches to the car and is towed.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Light.h"
#include "game/VehicleController/CarController.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerLight.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarInputs.h"
#include "game/TorvaCarController/Scripts/TorvaCarTruckTrailer.h"

using engine::Vector3;
using Type = TorvaCarControllerLight::LightType;

namespace {

constexpr float kStep = 0.02f;

void StepSeconds(float seconds) {
    engine::PlayerLoop::Step(static_cast<int>(seconds / kStep + 0.5f), kStep);
}

void Drive(TorvaCarControllerV* car, float throttle, float brake = 0.0f) {
    auto in = std::make_shared<TorvaCarInputs>();
    in->throttleInput = throttle;
    in->brakeInput = brake;
    car->inputs = in;
}

class VehicleContent : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        engine::Time::set_fixedDeltaTime(kStep);
        ASSERT_TRUE(engine::SceneManager::LoadScene("TestDrive"));
        StepSeconds(1.0f);  // settled on its wheels
        // The player-car wrapper marks the local player's car with "YOU_".
        engine::GameObject* go = engine::GameObject::Find("YOU_PlayerCar");
        ASSERT_NE(go, nullptr);
        car = go->GetComponent<TorvaCarControllerV>();
        ASSERT_NE(car, nullptr);
        // The tests hand the car its inputs themselves.
        if (auto* wrapper = go->GetComponent<XQ::VehicleController::CarController>()) wrapper->OverrideInputs = true;
        engine::GameObject* t = engine::GameObject::Find("Trailer");
        ASSERT_NE(t, nullptr);
        trailer = t->GetComponent<TorvaCarTruckTrailer>();
        ASSERT_NE(trailer, nullptr);
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }

    // The car's own lamps of one type (the trailer's are bound only while hitched).
    std::vector<TorvaCarControllerLight*> Lamps(Type type) const {
        std::vector<TorvaCarControllerLight*> out;
        for (auto* l : car->GetComponentsInChildren<TorvaCarControllerLight>(false))
            if (l->lightType == type) out.push_back(l);
        return out;
    }
    static bool AllLit(const std::vector<TorvaCarControllerLight*>& lamps, float atLeast) {
        for (auto* l : lamps)
            if (!l->_light || l->_light->intensity < atLeast) return false;
        return !lamps.empty();
    }
    static bool AllDark(const std::vector<TorvaCarControllerLight*>& lamps) {
        for (auto* l : lamps)
            if (!l->_light || l->_light->intensity != 0.0f) return false;
        return true;
    }

    TorvaCarControllerV* car = nullptr;
    TorvaCarTruckTrailer* trailer = nullptr;
};

TEST_F(VehicleContent, TestCarIsDressedWithLampsBoundToItself) {
    std::map<Type, int> count;
    for (auto* l : car->GetComponentsInChildren<TorvaCarControllerLight>(false)) {
        ++count[l->lightType];
        EXPECT_EQ(l->carController.get(), car) << l->gameObject()->name();
        ASSERT_TRUE(l->_light) << l->gameObject()->name();
        EXPECT_GT(l->defaultIntensity, 0.0f) << l->gameObject()->name();
        // Front lamps face forward, rear lamps back.
        const float z = car->transform()->InverseTransformPoint(l->transform()->position()).z;
        const float facing = Vector3::Dot(l->transform()->forward(), car->transform()->forward());
        EXPECT_GT(z * facing, 0.0f) << l->gameObject()->name();
    }
    EXPECT_EQ(count[Type::HeadLight], 2);
    EXPECT_EQ(count[Type::BrakeLight], 2);
    EXPECT_EQ(count[Type::ReverseLight], 1);
    EXPECT_EQ(count[Type::Indicator], 4);

    // Indicators: two on each side, at the front and at the back.
    int left = 0, front = 0;
    for (auto* l : Lamps(Type::Indicator)) {
        const Vector3 local = car->transform()->InverseTransformPoint(l->transform()->position());
        left += local.x < 0.0f;
        front += local.z > 0.0f;
    }
    EXPECT_EQ(left, 2);
    EXPECT_EQ(front, 2);

    // The map's trailer stands loose with its own wheels and lamps, tied to no car.
    EXPECT_FALSE(trailer->carController);
    EXPECT_EQ(trailer->trailerWheels.size(), 2u);
    for (const auto& w : trailer->trailerWheels) {
        ASSERT_TRUE(w.wheelCollider);
        EXPECT_TRUE(w.wheelModel);
        EXPECT_TRUE(w.wheelCollider->isGrounded());
    }
    auto trailerLamps = trailer->GetComponentsInChildren<TorvaCarControllerLight>(false);
    EXPECT_GE(trailerLamps.size(), 2u);
    for (auto* l : trailerLamps) EXPECT_FALSE(l->carController);
}

TEST_F(VehicleContent, HeadLampsFollowTheLowBeamAndBrakeLampsTheBrake) {
    auto heads = Lamps(Type::HeadLight);
    auto brakes = Lamps(Type::BrakeLight);
    EXPECT_TRUE(AllDark(heads));
    EXPECT_TRUE(AllDark(brakes));

    car->lowBeamHeadLightsOn = true;
    StepSeconds(0.5f);
    EXPECT_TRUE(AllLit(heads, heads[0]->defaultIntensity * 0.95f));
    // With the head lamps on the brake lamps glow as tail lamps, dimmer than braking.
    for (auto* b : brakes) EXPECT_NEAR(b->_light->intensity, 0.25f, 0.02f);
    car->lowBeamHeadLightsOn = false;
    StepSeconds(0.1f);
    EXPECT_TRUE(AllDark(heads));
    EXPECT_TRUE(AllDark(brakes));

    // Rolling forward, then braking: the brake lamps light; let go, they go dark.
    Drive(car, 1.0f);
    StepSeconds(1.0f);
    EXPECT_TRUE(AllDark(brakes));
    Drive(car, 0.0f, 1.0f);
    StepSeconds(0.3f);
    EXPECT_TRUE(AllLit(brakes, brakes[0]->defaultIntensity * 0.95f));
    EXPECT_TRUE(AllDark(Lamps(Type::ReverseLight)));
    Drive(car, 0.0f, 0.0f);
    StepSeconds(0.1f);
    EXPECT_TRUE(AllDark(brakes));
}

TEST_F(VehicleContent, MapTrailerHitchesToTheCarAndIsTowed) {
    // Backed up to the trailer's coupler, as a driver does before hitching.
    const Vector3 coupler = trailer->transform()->TransformPoint(trailer->joint->anchor);
    car->transform()->SetPositionAndRotation(Vector3(coupler.x, car->transform()->position().y, coupler.z + 2.5f),
                                             engine::Quaternion::identity());
    car->rigid()->set_velocity(Vector3::zero());
    StepSeconds(0.5f);

    trailer->AttachTrailer(car);
    ASSERT_EQ(trailer->carController.get(), car);
    EXPECT_EQ(car->attachedTrailer.get(), trailer);
    EXPECT_FALSE(trailer->legs->activeSelf());
    for (auto* l : trailer->GetComponentsInChildren<TorvaCarControllerLight>(false))
        EXPECT_EQ(l->carController.get(), car);

    const Vector3 start = trailer->transform()->position();
    const float gap = Vector3::Distance(car->transform()->position(), start);
    car->automaticGear = true;
    Drive(car, 1.0f);
    StepSeconds(4.0f);
    EXPECT_TRUE(trailer->attached);
    EXPECT_GT(trailer->transform()->position().z - start.z, 5.0f);
    EXPECT_NEAR(Vector3::Distance(car->transform()->position(), trailer->transform()->position()), gap, 0.3f);
    EXPECT_GT(Vector3::Dot(trailer->transform()->up(), Vector3::up()), 0.95f);  // on its wheels
    for (const auto& w : trailer->trailerWheels) EXPECT_TRUE(w.wheelCollider->isGrounded());

    // Braking, its brake lamps follow the car's.
    Drive(car, 0.0f, 1.0f);
    StepSeconds(0.5f);
    for (auto* l : trailer->GetComponentsInChildren<TorvaCarControllerLight>(false))
        if (l->lightType == Type::BrakeLight) {
            EXPECT_NEAR(l->_light->intensity, l->defaultIntensity, 0.05f);
        }
}

}  // namespace
