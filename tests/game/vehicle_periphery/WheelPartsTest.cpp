/*
 * Runs three suspension and brake attachments on a real car that has settled on flat ground. Each
 * test adds a component to the car or to a new child of it, lets the frame loop run so the
 * component can set itself up, and then compares a transform or a wheel collider with a pose
 * worked out by hand. The fixture spawns a new car for each test, so a test may change wheel
 * settings freely.
 */
#include "PeripheryWorld.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/WheelCollider.h"
#include "game/TorvaCarController/Scripts/TorvaCarCaliper.h"
#include "game/TorvaCarController/Scripts/TorvaCarSuspensionArm.h"
#include "game/TorvaCarController/Scripts/TorvaCarSuspensionBumper.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {

class WheelParts : public periphery::World {
protected:
    void SetUp() override {
        World::SetUp();
        vehicle_test::MakeGround("Ground", 0, 0, 100, 100, 0, "PhysicMaterials/Asphalt");
        car = vehicle_test::SpawnCar(vehicle_test::MakeCarTemplate(), {0, 0.1f, 0});
        // The car drops in slightly above the ground, and the arm test expects no travel, so the
        // springs need time to come to rest.
        Frames(30);
    }
    GameObject* Under(engine::Transform* parent, const char* name) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent, false);
        return go;
    }
    TorvaCarControllerV* car = nullptr;
};

bool SameRotation(Quaternion a, Quaternion b) {
    // A quaternion and its negative describe the same rotation, hence the absolute value. The
    // limit lets through a difference of about half a degree.
    return std::abs(Quaternion::Dot(a, b)) > 0.99999f;
}

}  // namespace

TEST_F(WheelParts, CaliperFollowsSteerAndCamberWithoutSpinning) {
    TorvaCarControllerWheelCollider* left = car->FrontLeftWheelCollider.get();
    TorvaCarControllerWheelCollider* right = car->FrontRightWheelCollider.get();
    ASSERT_TRUE(left && right);
    left->camber = 3.0f;
    right->camber = 3.0f;
    auto* lc = Under(car->transform(), "CaliperL")->AddComponent<TorvaCarCaliper>();
    lc->wheelCollider = left;
    auto* rc = Under(car->transform(), "CaliperR")->AddComponent<TorvaCarCaliper>();
    rc->wheelCollider = right;
    Frames(2);
    ASSERT_TRUE(lc->newPivot);
    EXPECT_EQ(lc->newPivot->name(), "Pivot_CaliperL");
    EXPECT_EQ(lc->transform()->parent(), lc->newPivot->transform());
    float steer = left->wheelCollider()->steerAngle;
    // Equal camber is mirrored: 3 on the left wheel rolls the pivot by -3, on the right by +3. The
    // zero about x shows that wheel spin is left out.
    EXPECT_TRUE(SameRotation(lc->newPivot->transform()->localRotation(), Quaternion::Euler(0, steer, -3)));
    EXPECT_TRUE(SameRotation(rc->newPivot->transform()->localRotation(),
                             Quaternion::Euler(0, right->wheelCollider()->steerAngle, 3)));
    EXPECT_LT(Vector3::Distance(lc->newPivot->transform()->position(), left->wheelPosition), 1e-4f);

    engine::LogCapture log;
    // With no wheel assigned, the component must log its object's name and switch itself off.
    auto* none = Under(car->transform(), "Loose Caliper")->AddComponent<TorvaCarCaliper>();
    Frames(1);
    EXPECT_TRUE(log.Contains("WheelCollider is not selected for this caliper named Loose Caliper"));
    EXPECT_FALSE(none->enabled());
}

TEST_F(WheelParts, SuspensionArmTurnsWithTravel) {
    TorvaCarControllerWheelCollider* wheel = car->RearLeftWheelCollider.get();
    auto* arm = Under(car->transform(), "Arm")->AddComponent<TorvaCarSuspensionArm>();
    arm->wheelcollider = wheel;
    arm->suspensionType = TorvaCarSuspensionArm::SuspensionType::Rotation;
    arm->axis = TorvaCarSuspensionArm::Axis::X;
    Frames(2);
    // At rest (no travel since start) the arm sits turned by -offsetAngle about its own x.
    float travel = arm->GetSuspensionDistance() - arm->totalSuspensionDistance;
    EXPECT_TRUE(SameRotation(arm->transform()->localRotation(),
                             Quaternion::Euler(travel * arm->angleFactor - 30.0f, 0, 0)));
    EXPECT_NEAR(travel, 0.0f, 0.01f);
    // A torn-off wheel freezes it.
    Quaternion before = arm->transform()->localRotation();
    wheel->gameObject()->SetActive(false);
    // If the arm were still updating, this would turn it by 30 degrees, so an unchanged rotation
    // proves the freeze.
    arm->offsetAngle = 0.0f;
    Frames(2);
    EXPECT_EQ(arm->transform()->localRotation(), before);
}

TEST_F(WheelParts, BumperMovesSuspensionTowardATarget) {
    auto* bumper = car->gameObject()->AddComponent<TorvaCarSuspensionBumper>();
    Frames(1);
    engine::WheelCollider* wc = car->FrontLeftWheelCollider->wheelCollider();
    ASSERT_EQ(bumper->frontLeftWheel.wheelCollider.get(), wc);
    EXPECT_FLOAT_EQ(bumper->frontLeftWheel.defaultSuspensionDistance, wc->suspensionDistance);
    wc->suspensionDistance = 0.2f;
    engine::PlayerLoop::Step(1, 0.001f);  // frame time 0.001 s: 0.05 m a call
    bumper->frontLeftWheel.Move(0.3f);
    EXPECT_NEAR(wc->suspensionDistance, 0.25f, 1e-5f);
    // The remaining 0.05 m is covered in this call, which must land on the target: 0.2, 0.25, 0.3.
    bumper->frontLeftWheel.Move(0.3f);
    EXPECT_FLOAT_EQ(wc->suspensionDistance, 0.3f);
}
