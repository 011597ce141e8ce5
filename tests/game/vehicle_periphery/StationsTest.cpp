#include "PeripheryWorld.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerLight.h"
#include "game/TorvaCarController/Scripts/TorvaCarCrashHammer.h"
#include "game/TorvaCarController/Scripts/TorvaCarFuelStation.h"
#include "game/TorvaCarController/Scripts/TorvaCarPoliceSiren.h"
#include "game/TorvaCarController/Scripts/TorvaCarRepairStation.h"
#include "game/VehicleController/AI/TorvaAiCarController.h"

using engine::GameObject;
using engine::Vector3;

namespace {

class Props : public periphery::World {
protected:
    void SetUp() override {
        World::SetUp();
        vehicle_test::MakeGround("Ground", 0, 0, 400, 400, 0, "PhysicMaterials/Asphalt");
        carTemplate = vehicle_test::MakeCarTemplate();
        // A second collider on the car, so a car inside a zone reports twice per step.
        GameObject* roof = GameObject::Create("Roof");
        roof->transform()->SetParent(carTemplate->transform(), false);
        roof->transform()->set_localPosition({0, 1.1f, 0});
        roof->AddComponent<engine::BoxCollider>()->size = {1.4f, 0.4f, 2.0f};
    }

    template <class Station>
    Station* Zone(Vector3 at) {
        GameObject* z = GameObject::Create("Zone");
        z->transform()->set_position(at);
        auto* box = z->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        box->size = {8, 4, 8};
        return z->AddComponent<Station>();
    }

    engine::GameObject* carTemplate = nullptr;
};

}  // namespace

// The tank grows once per physics step for the car inside, whatever its number of colliders
// and whoever else is there, and never beyond its capacity.
TEST_F(Props, FuelStationRefillsTheCarInsideOnceAndUpToItsTank) {
    auto* station = Zone<TorvaCarFuelStation>({0, 2, 0});
    station->refillSpeed = 5.0f;
    TorvaCarControllerV* car = vehicle_test::SpawnCar(carTemplate, {0, 0.1f, 0});
    car->useFuelConsumption = false;
    car->fuelTank = 10.0f;
    Frames(5);  // reports begin
    ASSERT_EQ(station->targetVehicle.get(), car);
    float start = car->fuelTank;
    Frames(50);  // one second
    EXPECT_NEAR(car->fuelTank - start, 5.0f, 0.11f);

    // A second car in the zone gets nothing and adds nothing to the first one's share.
    TorvaCarControllerV* other = vehicle_test::SpawnCar(carTemplate, {2.5f, 0.1f, 0});
    other->fuelTank = 1.0f;
    start = car->fuelTank;
    Frames(50);
    EXPECT_NEAR(car->fuelTank - start, 5.0f, 0.11f);
    EXPECT_FLOAT_EQ(other->fuelTank, 1.0f);
    // The other car leaving does not drop the one being filled.
    other->transform()->set_position({40, 0.1f, 0});
    Frames(3);
    EXPECT_EQ(station->targetVehicle.get(), car);

    // Bounded by the tank.
    station->refillSpeed = 100.0f;
    Frames(50);
    EXPECT_FLOAT_EQ(car->fuelTank, car->fuelTankCapacity);

    // Gone: the zone is free for the next car.
    car->transform()->set_position({-40, 0.1f, 0});
    Frames(3);
    EXPECT_FALSE(station->targetVehicle);
}

TEST_F(Props, RepairStationRepairsOnTheWayInAndOut) {
    GameObject* lampGo = GameObject::Create("Head Lamp");
    lampGo->SetActive(false);
    lampGo->transform()->SetParent(carTemplate->transform(), false);
    lampGo->transform()->set_localPosition({0.6f, 0.6f, 2.0f});
    lampGo->AddComponent<engine::Light>();
    lampGo->AddComponent<TorvaCarControllerLight>();
    lampGo->SetActive(true);
    auto* station = Zone<TorvaCarRepairStation>({0, 2, 30});
    TorvaCarControllerV* car = vehicle_test::SpawnCar(carTemplate, {0, 0.1f, 0});
    Frames(5);
    auto* lamp = car->GetComponentInChildren<TorvaCarControllerLight>();
    ASSERT_NE(lamp, nullptr);
    // What a crash leaves: the damage record bound to the car (its first damaging contact does
    // that), a broken lamp and the record no longer repaired.
    car->damage.Initialize(car);
    lamp->OnCollision(10.0f);
    car->damage.repaired = false;
    ASSERT_TRUE(lamp->broken);

    car->transform()->set_position({0, 0.1f, 30});  // drives in
    Frames(10);
    EXPECT_EQ(station->targetVehicle.get(), car);
    EXPECT_FALSE(lamp->broken);
    EXPECT_FLOAT_EQ(lamp->strength, lamp->orgStrength);

    lamp->OnCollision(10.0f);  // hit again while inside
    car->damage.repaired = false;
    car->transform()->set_position({0, 0.1f, 60});  // drives out
    Frames(10);
    EXPECT_FALSE(station->targetVehicle);
    EXPECT_FALSE(lamp->broken);
}

TEST_F(Props, SirenFollowsTheChaseAndFlashesRedThenBlue) {
    GameObject* police = GameObject::Create("Police");
    auto* ai = police->AddComponent<TorvaAiCarController>();
    ai->detectorRadius = 50.0f;
    GameObject* sirenGo = GameObject::Create("Siren");
    sirenGo->transform()->SetParent(police->transform(), false);
    auto* red = GameObject::Create("Red")->AddComponent<engine::Light>();
    auto* blue = GameObject::Create("Blue")->AddComponent<engine::Light>();
    red->intensity = blue->intensity = 0.0f;
    auto* siren = sirenGo->AddComponent<TorvaCarPoliceSiren>();
    siren->redLights = {red};
    siren->blueLights = {blue};
    GameObject* target = GameObject::Create("Player Car");
    target->set_tag("Player");
    target->transform()->set_position({0, 0, 30});

    Frames(1);
    EXPECT_EQ(ai->targetChase.get(), target->transform());
    EXPECT_EQ(siren->sirenMode, TorvaCarPoliceSiren::SirenMode::On);
    // Over the first (even) second red flashes and blue stays dark; over the next, blue.
    float redPeak = 0, bluePeak = 0;
    for (int i = 0; i < 45; ++i) {
        Frames(1);
        redPeak = std::max(redPeak, red->intensity);
        bluePeak = std::max(bluePeak, blue->intensity);
    }
    EXPECT_GT(redPeak, 0.9f);
    EXPECT_LT(bluePeak, 0.01f);
    for (int i = 0; i < 55; ++i) {
        Frames(1);
        bluePeak = std::max(bluePeak, blue->intensity);
    }
    EXPECT_GT(bluePeak, 0.9f);

    // The target leaves the zone: at the next look the chase and the siren are off.
    target->transform()->set_position({0, 0, 300});
    Frames(55);
    EXPECT_FALSE(ai->targetChase);
    EXPECT_EQ(siren->sirenMode, TorvaCarPoliceSiren::SirenMode::Off);
    EXPECT_LT(red->intensity, 0.01f);

    // Without an AI driver the siren keeps the mode it is given.
    GameObject* lone = GameObject::Create("Lone Siren");
    auto* loneSiren = lone->AddComponent<TorvaCarPoliceSiren>();
    loneSiren->SetSiren(TorvaCarPoliceSiren::SirenMode::On);
    Frames(3);
    EXPECT_EQ(loneSiren->sirenMode, TorvaCarPoliceSiren::SirenMode::On);
}

TEST_F(Props, CrashHammerHangsFromItsHingeAndSwings) {
    GameObject* hammer = GameObject::Create("Hammer");
    hammer->transform()->set_position({0, 6, 0});
    auto* body = hammer->AddComponent<engine::Rigidbody>();
    body->useGravity = false;
    hammer->AddComponent<engine::BoxCollider>();
    auto* joint = hammer->AddComponent<engine::ConfigurableJoint>();
    auto* h = hammer->AddComponent<TorvaCarCrashHammer>();
    h->Reset();  // the authoring step makes the hinge point
    h->hingePoint->set_localPosition({0, 3, 0});
    h->torque = {10, 0, 0};
    Frames(1);
    GameObject* hinge = GameObject::Find("Hinge_Hammer");
    ASSERT_NE(hinge, nullptr);
    EXPECT_TRUE(hinge->GetComponent<engine::Rigidbody>()->isKinematic);
    EXPECT_EQ(joint->connectedBody.get(), hinge->GetComponent<engine::Rigidbody>());
    EXPECT_FALSE(joint->autoConfigureConnectedAnchor);
    Frames(30);
    EXPECT_GT(body->velocity().magnitude(), 0.1f);  // pushed by its own swing

    // Without a joint it says so and stays unattached.
    engine::LogCapture log;
    GameObject* loose = GameObject::Create("Loose");
    loose->AddComponent<engine::Rigidbody>()->useGravity = false;
    auto* lh = loose->AddComponent<TorvaCarCrashHammer>();
    lh->Reset();
    Frames(1);
    EXPECT_TRUE(
        log.Contains("Configurable Joint of the Loose not found! Be sure this gameobject has Configurable "
                     "Joint with right config."));
}
