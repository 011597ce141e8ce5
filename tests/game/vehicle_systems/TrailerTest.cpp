// Trailer: hitched by its attach points, towed by the driven test car, released; the cooldown,
// re-hitching, the parking brake and the start-up cases.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "VehicleSystemsWorld.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Primitives.h"
#include "game/TorvaCarController/Scripts/TorvaCarTrailerAttachPoint.h"
#include "game/TorvaCarController/Scripts/TorvaCarTruckTrailer.h"

using engine::GameObject;
using engine::Vector3;
using Motion = engine::ConfigurableJointMotion;
using Type = TorvaCarControllerLight::LightType;
using namespace vehicle_systems_test;

namespace {

// SetParent with false keeps the child's local pose instead of its world pose, so `local` is
// measured from the parent. A child at z 2.6 under a trailer at z -5 ends up at z -2.4 in the
// world.
GameObject* Child(engine::Transform* parent, const char* name, Vector3 local) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    go->transform()->set_localPosition(local);
    return go;
}

// Both halves of the hitch are built here, the car's and the trailer's. The box is a trigger, so
// the two can overlap without pushing each other apart; it reaches 0.2 m from its centre along
// each axis.
void AddAttachPoint(engine::Transform* parent, const char* name, Vector3 local) {
    GameObject* go = Child(parent, name, local);
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = Vector3(0.4f, 0.4f, 0.4f);
    go->AddComponent<TorvaCarTrailerAttachPoint>();
}

// A 4 m trailer with two wheels at the back, legs at the front and a coupler 2.6 m ahead of its
// origin; its joint holds the coupler in place and lets it turn freely.
TorvaCarTruckTrailer* MakeTrailer(Vector3 position, bool withWheels = true) {
    GameObject* root = GameObject::Create("Trailer");
    // Kept inactive until every field is filled in: the trailer component must not start before
    // its joint, legs, centre of mass and wheels are there.
    root->SetActive(false);
    root->transform()->set_position(position);
    root->AddComponent<engine::Rigidbody>()->mass = 500.0f;
    GameObject* body = Child(root->transform(), "Bed", Vector3(0, 1.0f, 0));
    body->AddComponent<engine::BoxCollider>()->size = Vector3(1.8f, 0.6f, 4.0f);
    auto* joint = root->AddComponent<engine::ConfigurableJoint>();
    joint->anchor = Vector3(0, 0.6f, 2.6f);
    // Only the three linear axes are locked. The angular ones keep their default, which AsSetUp
    // expects to be free.
    joint->xMotion = joint->yMotion = joint->zMotion = Motion::Locked;
    // Centred at 0.35 m with a height of 0.7 m, the legs reach exactly down to the trailer's
    // origin height.
    GameObject* legs = Child(root->transform(), "Legs", Vector3(0, 0.35f, 1.6f));
    legs->AddComponent<engine::BoxCollider>()->size = Vector3(1.0f, 0.7f, 0.3f);
    // Must sit at the same place as the joint's anchor, so that the point that triggers the
    // hitching is also the point the joint holds.
    AddAttachPoint(root->transform(), "Coupler", Vector3(0, 0.6f, 2.6f));
    AddLamp(root->transform(), "TrailerBrake", Type::BrakeLight, Vector3(0.6f, 0.9f, -2.05f));
    auto* trailer = root->AddComponent<TorvaCarTruckTrailer>();
    trailer->legs = legs;
    GameObject* com = Child(root->transform(), "COM", Vector3(0, 0.7f, 0));
    trailer->COM = com->transform();
    if (withWheels) {
        for (float x : {-0.8f, 0.8f}) {
            GameObject* wc = Child(root->transform(), x < 0 ? "WheelL" : "WheelR", Vector3(x, 0.8f, -1.2f));
            auto* collider = wc->AddComponent<engine::WheelCollider>();
            collider->radius = 0.4f;
            GameObject* model = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cylinder);
            model->transform()->SetParent(root->transform(), false);
            // The left wheel goes in first, so trailerWheels[1] is WheelR; the missing-model test
            // relies on this order.
            trailer->trailerWheels.push_back({collider, model->transform()});
        }
    }
    root->SetActive(true);
    return trailer;
}

// The state of a trailer with nothing towing it: a joint free on all six axes holds nothing, even
// though the component stays on the object.
bool Freed(const engine::ConfigurableJoint* j) {
    return j->xMotion == Motion::Free && j->yMotion == Motion::Free && j->zMotion == Motion::Free &&
           j->angularXMotion == Motion::Free && j->angularYMotion == Motion::Free &&
           j->angularZMotion == Motion::Free;
}
// The motions MakeTrailer gave the joint. A trailer frees them while it stands alone, so finding
// them here after hitching shows that they were put back. Change this together with MakeTrailer.
bool AsSetUp(const engine::ConfigurableJoint* j) {
    return j->xMotion == Motion::Locked && j->yMotion == Motion::Locked && j->zMotion == Motion::Locked &&
           j->angularXMotion == Motion::Free && j->angularYMotion == Motion::Free &&
           j->angularZMotion == Motion::Free;
}

class Trailer : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        // Records every refocus request: (trailer, car) on attach, (null, null) on detach.
        TorvaCarTruckTrailer::SetCameraFocus([this](engine::Transform* a, engine::Transform* b) {
            // The callback writes into this fixture's own list, so TearDown has to clear it before
            // the fixture is gone. The empty coroutine leaves nothing to run.
            focus.emplace_back(a, b);
            return engine::Coroutine();
        });
    }
    void TearDown() override {
        TorvaCarTruckTrailer::SetCameraFocus(nullptr);
        engine::PlayerLoop::ResetAll();
    }
    // A bare car: body and controller, nothing stepped.
    TorvaCarControllerV* BareCar(const char* name) {
        engine::LogCapture quiet;
        GameObject* go = GameObject::Create(name);
        go->AddComponent<engine::Rigidbody>();
        auto* car = go->AddComponent<TorvaCarControllerV>();
        // Without wheels the controller has nothing to drive, so it is switched off before a frame
        // can run it. Its attachedTrailer and rigid() are still usable.
        car->set_enabled(false);
        return car;
    }
    std::vector<std::pair<engine::Transform*, engine::Transform*>> focus;
};

TEST_F(Trailer, HitchedByTheAttachPointsTowedAndReleased) {
    vehicle_test::MakeGround("Asphalt", 0, 0, 400, 400, 0, "PhysicMaterials/Asphalt");
    GameObject* tpl = vehicle_test::MakeCarTemplate();
    // Added to the template before spawning, so the spawned car carries its own copy of the hitch.
    AddAttachPoint(tpl->transform(), "Hitch", Vector3(0, 0.6f, -2.4f));
    TorvaCarControllerV* car = vehicle_test::SpawnCar(tpl, Vector3(0, 0.05f, 1.0f));
    // The hitch starts at z 1.0 - 2.4 = -1.4 and the coupler at -5.0 + 2.6 = -2.4. With 0.2 m of
    // box on each side, 0.6 m stays clear between them; backing up by 1 m later makes the centres
    // meet.
    TorvaCarTruckTrailer* trailer = MakeTrailer(Vector3(0, 0.05f, -5.0f));
    auto* lamp = trailer->transform()->Find("TrailerBrake")->GetComponent<TorvaCarControllerLight>();
    vehicle_test::StepSeconds(0.5f);

    // Alone: loose on all six axes, legs down, wheels braked, lamps tied to nothing.
    EXPECT_FALSE(trailer->carController);
    EXPECT_FALSE(trailer->attached);
    EXPECT_TRUE(Freed(trailer->joint.get()));
    EXPECT_TRUE(trailer->legs->activeSelf());
    EXPECT_FLOAT_EQ(trailer->trailerWheels[0].wheelCollider->brakeTorque,
                    TorvaCarTruckTrailer::kParkingBrakeTorque);
    EXPECT_FALSE(lamp->carController);

    // The car backs onto the trailer: the hitch enters the coupler.
    car->transform()->set_position(car->transform()->position() + Vector3(0, 0, -1.0f));
    vehicle_test::StepSeconds(0.1f);
    ASSERT_EQ(trailer->carController.get(), car);
    EXPECT_EQ(car->attachedTrailer.get(), trailer);
    EXPECT_TRUE(trailer->attached);
    EXPECT_EQ(trailer->joint->connectedBody.get(), car->rigid());
    EXPECT_TRUE(AsSetUp(trailer->joint.get()));
    EXPECT_FALSE(trailer->legs->activeSelf());
    EXPECT_EQ(lamp->carController.get(), car);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].first, trailer->transform());
    EXPECT_EQ(focus[0].second, car->transform());

    // Towing: the trailer keeps its distance behind the car and rolls free; its lamp shows the
    // car's brake.
    car->automaticGear = true;
    Vector3 carStart = car->transform()->position();
    // Measured between the two origins right after hitching, about 5 m. The towing and release
    // checks below both compare against it.
    float gap = Vector3::Distance(car->transform()->position(), trailer->transform()->position());
    vehicle_test::Drive(car, 1.0f);
    vehicle_test::StepSeconds(4.0f);
    float driven = car->transform()->position().z - carStart.z;
    EXPECT_GT(driven, 5.0f);
    EXPECT_NEAR(Vector3::Distance(car->transform()->position(), trailer->transform()->position()), gap, 0.3f);
    EXPECT_FLOAT_EQ(trailer->trailerWheels[0].wheelCollider->brakeTorque, 0.0f);
    // The wheel's torque is the pedal value itself, not a share of the engine's torque: the car
    // does the pulling.
    EXPECT_FLOAT_EQ(trailer->trailerWheels[1].wheelCollider->motorTorque, car->throttleInput);
    vehicle_test::Drive(car, 0.0f, 1.0f);
    vehicle_test::StepSeconds(0.5f);
    // Full brightness is the default intensity AddLamp gave the light.
    EXPECT_NEAR(lamp->_light->intensity, 2.0f, 1e-3f);
    // Waits for the car to stop, for at most 500 frames or 10 s. A trailer released while moving
    // could roll on and spoil the left-standing check below.
    for (int i = 0; i < 500 && car->rigid()->velocity().magnitude() > 0.05f; ++i) Frames(1);
    vehicle_test::Drive(car, 0.0f, 0.0f);

    // Released (the car's own release command calls this when it has a trailer).
    Vector3 dropped = trailer->transform()->position();
    trailer->DetachTrailer();
    EXPECT_FALSE(car->attachedTrailer);
    EXPECT_FALSE(trailer->carController);
    EXPECT_FALSE(trailer->joint->connectedBody);
    EXPECT_TRUE(Freed(trailer->joint.get()));
    EXPECT_TRUE(trailer->legs->activeSelf());
    EXPECT_FALSE(lamp->carController);
    // No frame has run since the release, so DetachTrailer itself has to put the lamp out.
    EXPECT_FLOAT_EQ(lamp->_light->intensity, 0.0f);
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[1].first, nullptr);

    // Within the cooldown a new request is ignored.
    trailer->AttachTrailer(car);
    EXPECT_FALSE(trailer->carController);

    vehicle_test::Drive(car, 1.0f);
    // Three seconds outlast the cooldown, and driving off parts the attach points, so the triggers
    // cannot hitch the trailer again by themselves.
    vehicle_test::StepSeconds(3.0f);
    EXPECT_FALSE(trailer->attached);
    EXPECT_FLOAT_EQ(trailer->trailerWheels[0].wheelCollider->brakeTorque,
                    TorvaCarTruckTrailer::kParkingBrakeTorque);
    EXPECT_LT(Vector3::Distance(trailer->transform()->position(), dropped), 1.0f);  // left standing
    EXPECT_GT(Vector3::Distance(car->transform()->position(), trailer->transform()->position()), gap + 3.0f);
    EXPECT_FLOAT_EQ(trailer->timer, 0.0f);

    // After it, the same car can hitch it again.
    trailer->AttachTrailer(car);
    // The direct call needs no contact between the attach points: the car is by now over 3 m
    // farther away than when towing.
    EXPECT_EQ(trailer->carController.get(), car);
    EXPECT_EQ(car->attachedTrailer.get(), trailer);
}

TEST_F(Trailer, ReHitchedByAnotherCarTheFirstLetsGo) {
    TorvaCarControllerV* first = BareCar("First");
    TorvaCarControllerV* second = BareCar("Second");
    // High up with no ground and no wheels, as only the links between the objects matter here.
    TorvaCarTruckTrailer* trailer = MakeTrailer(Vector3(0, 50, 0), false);
    Frames(1);
    trailer->AttachTrailer(first);
    ASSERT_EQ(first->attachedTrailer.get(), trailer);
    // 60 frames of 0.02 s are 1.2 s. Without this wait the second request would be ignored, as the
    // cooldown also runs after an attach.
    Frames(60);  // past the cooldown
    trailer->AttachTrailer(second);
    EXPECT_EQ(trailer->carController.get(), second);
    EXPECT_EQ(trailer->joint->connectedBody.get(), second->rigid());
    EXPECT_EQ(second->attachedTrailer.get(), trailer);
    EXPECT_FALSE(first->attachedTrailer);  // the first car can no longer release it
}

TEST_F(Trailer, StartsHitchedWhenItsJointAlreadyHoldsACar) {
    TorvaCarControllerV* car = BareCar("Car");
    TorvaCarTruckTrailer* trailer = MakeTrailer(Vector3(0, 50, 0), false);
    // Joined in the scene before its first frame.
    trailer->GetComponent<engine::ConfigurableJoint>()->connectedBody = car->rigid();
    // The trailer starts in this frame and takes the car from the joint's connected body; no
    // attach point or AttachTrailer call is involved.
    Frames(1);
    EXPECT_EQ(trailer->carController.get(), car);
    EXPECT_EQ(car->attachedTrailer.get(), trailer);
    EXPECT_FALSE(trailer->legs->activeSelf());
    EXPECT_EQ(trailer->transform()
                  ->Find("TrailerBrake")
                  ->GetComponent<TorvaCarControllerLight>()
                  ->carController.get(),
              car);
    // Starting hitched asks for the camera focus just as hitching later does, and only once.
    ASSERT_EQ(focus.size(), 1u);

    // Joined to a body that is no car: it stands loose.
    GameObject* post = GameObject::Create("Post");
    auto* postBody = post->AddComponent<engine::Rigidbody>();
    // Placed 10 m to the side, so it cannot touch the first trailer.
    TorvaCarTruckTrailer* other = MakeTrailer(Vector3(10, 50, 0), false);
    other->GetComponent<engine::ConfigurableJoint>()->connectedBody = postBody;
    engine::LogCapture log;
    Frames(1);
    EXPECT_FALSE(other->carController);
    // The joint has to let go of the post as well, or the trailer would stay tied to a body it has
    // no controller for.
    EXPECT_FALSE(other->joint->connectedBody);
    EXPECT_TRUE(Freed(other->joint.get()));
    EXPECT_TRUE(log.Contains("without a car"));
}

TEST_F(Trailer, WheelWithoutModelSwitchesTheTrailerOff) {
    TorvaCarTruckTrailer* trailer = MakeTrailer(Vector3(0, 50, 0), true);
    // Removed before the first frame, and from one wheel only: a single incomplete wheel is enough
    // to disable the whole component.
    trailer->trailerWheels[1].wheelModel = nullptr;
    engine::LogCapture log;
    Frames(2);  // falling: not at rest, so the wheels are aligned
    EXPECT_TRUE(log.Contains("WheelR wheel of the Trailer is missing wheel model. This wheel is disabled"));
    EXPECT_FALSE(trailer->enabled());
}

}  // namespace
