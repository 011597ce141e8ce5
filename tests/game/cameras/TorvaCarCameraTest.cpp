// The driving camera: mode cycle and mounts, chase and top views, orbit, occlusion, shake,
// auto-focus and the life of the rig and its static instance.
#include <cmath>
#include <vector>

#include "CameraTestScene.h"
#include "engine/core/Coroutine.h"
#include "engine/physics/Collision.h"
#include "engine/render/Primitives.h"
#include "engine/ui/PointerEventData.h"
#include "game/TorvaCarController/Cameras/TorvaCarCinematicCamera.h"
#include "game/TorvaCarController/Cameras/TorvaCarFixedCamera.h"
#include "game/TorvaCarController/Cameras/TorvaCarMobileUIDrag.h"

using camtest::ExpectNear;
using camtest::Wrap;
using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using Mode = TorvaCarCamera::CameraMode;

namespace {

class DrivingCamera : public camtest::CameraScene {};

GameObject* Wall(Vector3 at, Vector3 size) {
    GameObject* go = GameObject::Create("Wall");
    go->transform()->set_position(at);
    go->AddComponent<engine::BoxCollider>()->size = size;
    return go;
}

}  // namespace

TEST_F(DrivingCamera, CreationBuildsRigHierarchyAndRegistersInstance) {
    MakeRig();
    EXPECT_EQ(TorvaCarCamera::Instance(), rig);
    ASSERT_TRUE(rig->pivot);
    EXPECT_EQ(rig->pivot->name(), "Pivot");
    EXPECT_EQ(rig->pivot->transform()->parent(), rig->transform());
    EXPECT_EQ(rig->actualCamera.get(), cam);
    EXPECT_EQ(cam->transform()->parent(), rig->pivot->transform());

    GameObject::Destroy(rig->gameObject());
    Step();
    EXPECT_EQ(TorvaCarCamera::Instance(), nullptr);
}

TEST_F(DrivingCamera, CameraHiddenWhileNotRendering) {
    MakeDrive();
    rig->ToggleCamera(false);
    Step();
    EXPECT_FALSE(cam->gameObject()->activeSelf());
    // The rig's camera object was switched off: it is still found and comes back.
    rig->ToggleCamera(true);
    Step();
    EXPECT_TRUE(cam->gameObject()->activeInHierarchy());
}

TEST_F(DrivingCamera, ModeCycleFollowsTheOrderAndAttachesToEachMount) {
    struct Case {
        bool hood, wheel, top, others;
        std::vector<Mode> modes;
    };
    const std::vector<Case> cases = {
        {true, true, false, true, {Mode::FPS, Mode::WHEEL, Mode::FIXED, Mode::CINEMATIC, Mode::TPS}},
        {false, true, false, true, {Mode::WHEEL, Mode::FIXED, Mode::CINEMATIC, Mode::TPS}},
        {false, false, false, true, {Mode::FIXED, Mode::CINEMATIC, Mode::TPS}},
        {true,
         true,
         true,
         true,
         {Mode::FPS, Mode::WHEEL, Mode::FIXED, Mode::CINEMATIC, Mode::TOP, Mode::TPS}},
        {true, true, false, false, {Mode::TPS, Mode::TPS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hood " << c.hood << " wheel " << c.wheel << " top " << c.top);
        engine::PlayerLoop::ResetAll();
        MakeDrive(c.hood, c.wheel);
        rig->useTopCameraMode = c.top;
        rig->useHoodCameraMode = rig->useWheelCameraMode = rig->useFixedCameraMode =
            rig->useCinematicCameraMode = c.others;
        Step();
        for (Mode m : c.modes) {
            rig->ChangeCamera();
            Step();
            ASSERT_EQ(rig->cameraMode, m);
            Transform* parent = rig->transform()->parent();
            switch (m) {
                case Mode::TPS:
                case Mode::TOP:
                    EXPECT_EQ(parent, nullptr);
                    break;
                case Mode::FPS:
                    EXPECT_EQ(parent, hoodMount->transform());
                    break;
                case Mode::WHEEL:
                    EXPECT_EQ(parent, wheelMount->transform());
                    break;
                case Mode::FIXED:
                    EXPECT_EQ(parent, TorvaCarFixedCamera::Instance()->transform());
                    EXPECT_TRUE(TorvaCarFixedCamera::Instance()->canTrackNow);
                    break;
                case Mode::CINEMATIC:
                    // The scene had no cinematic camera: the one made on demand has its pivot already.
                    ASSERT_TRUE(TorvaCarCinematicCamera::Instance()->pivot);
                    EXPECT_EQ(parent, TorvaCarCinematicCamera::Instance()->pivot->transform());
                    break;
            }
            if (m != Mode::FIXED) {
                EXPECT_FALSE(TorvaCarFixedCamera::Instance()->canTrackNow);
            }
        }
        // Each case ends on the chase view, the count wrapped to 0 (with everything off, 1..5
        // are skipped on every call).
        EXPECT_EQ(rig->cameraSwitchCount, 0);
    }
}

TEST_F(DrivingCamera, MissingMountFallsBackToChaseView) {
    MakeDrive(false, false);
    rig->ChangeCamera(Mode::FPS);
    Step();
    EXPECT_EQ(rig->cameraMode, Mode::TPS);
    EXPECT_EQ(rig->transform()->parent(), nullptr);

    // Dropping the target while attached to the hood: detached, no crash.
    engine::PlayerLoop::ResetAll();
    MakeDrive();
    rig->ChangeCamera(Mode::FPS);
    Step();
    ASSERT_EQ(rig->transform()->parent(), hoodMount->transform());
    rig->SetTarget(nullptr);
    EXPECT_EQ(rig->cameraMode, Mode::TPS);
    EXPECT_EQ(rig->transform()->parent(), nullptr);
    Step(3);
}

TEST_F(DrivingCamera, ChaseViewFollowsDrivingCarAtDistanceAndHeight) {
    MakeDrive();
    car->speed = 72.0f;  // 20 m/s along +z
    for (int i = 0; i < 120; ++i) {
        car->transform()->set_position(car->transform()->position() +
                                       Vector3(0.0f, 0.0f, 20.0f * camtest::kDt));
        Step();
    }
    const Vector3 carPos = car->transform()->position();
    // Distance 6 behind, height 2 above, and the 0.2 m chase offset forward.
    ExpectNear(rig->transform()->position(), carPos + Vector3(0.0f, 2.0f, -5.8f));
    // The fixed downward pitch sits on top of the chase orientation.
    EXPECT_NEAR(Wrap(rig->transform()->eulerAngles().x), 10.0f, 1e-2f);
    EXPECT_NEAR(rig->targetFieldOfView, 40.0f + 20.0f * 72.0f / 150.0f, 1e-3f);

    // The car turns right: the view swings round behind it.
    car->transform()->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Step(180);
    ExpectNear(rig->transform()->position(), carPos + Vector3(-5.8f, 2.0f, 0.0f), 2e-2f);
}

TEST_F(DrivingCamera, ChaseFieldOfViewFollowsSpeed) {
    MakeDrive();
    for (auto [speed, fov] : std::vector<std::pair<float, float>>{{0, 40}, {75, 50}, {150, 60}, {220, 60}}) {
        car->speed = speed;
        Step();
        EXPECT_NEAR(rig->targetFieldOfView, fov, 1e-3f) << speed;
    }
}

TEST_F(DrivingCamera, LookBackIsReachedAtOnceAndFreeFallHoldsTheView) {
    MakeDrive();
    car->transform()->set_rotation(Quaternion::Euler(5.0f, 30.0f, 0.0f));
    rig->SetLookBack(true);
    Step();
    Vector3 e = rig->TPSLastRotation.eulerAngles();
    EXPECT_NEAR(Wrap(e.x), -5.0f, 0.05f);
    EXPECT_NEAR(Wrap(e.y), Wrap(210.0f), 0.05f);

    rig->SetLookBack(false);
    Step(120);
    e = rig->TPSLastRotation.eulerAngles();
    ASSERT_NEAR(Wrap(e.y), 30.0f, 0.05f);
    // Airborne: the car turns but the view keeps its heading.
    car->isGrounded = false;
    car->transform()->set_rotation(Quaternion::Euler(0.0f, 120.0f, 0.0f));
    Step(30);
    EXPECT_NEAR(Wrap(rig->TPSLastRotation.eulerAngles().y), 30.0f, 1.0f);
}

TEST_F(DrivingCamera, TopViewLooksAheadBySpeed) {
    MakeDrive();
    rig->useTopCameraMode = true;
    rig->ChangeCamera(Mode::TOP);
    car->transform()->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));  // forward is +x
    for (auto [speed, ahead, size] :
         std::vector<std::tuple<float, float, float>>{{50, 5, 15}, {120, 10, 20}}) {
        car->speed = speed;
        Step(2);
        EXPECT_NEAR(rig->distanceOffset, ahead, 1e-4f);
        EXPECT_NEAR(rig->targetFieldOfView, size, 1e-4f);
        EXPECT_NEAR(cam->orthographicSize, size, 1e-4f);
        ExpectNear(rig->transform()->position(), car->transform()->position() + Vector3(ahead, 0.0f, 0.0f));
        ExpectNear(rig->pivot->transform()->localPosition(), Vector3(0.0f, 0.0f, -100.0f));
        ExpectNear(rig->transform()->eulerAngles(), Vector3(45.0f, 45.0f, 0.0f), 1e-2f);
    }
}

TEST_F(DrivingCamera, DragOrbitsTheChaseViewAndSpringsBackWhenDriving) {
    MakeDrive();
    Step();
    engine::PointerEventData e;
    e.delta = {100.0f, -50.0f};
    rig->OnDrag(e);
    EXPECT_FLOAT_EQ(rig->orbitX, 10.0f);
    EXPECT_FLOAT_EQ(rig->orbitY, 5.0f);
    Step(60);
    const Vector3 a = rig->TPSLastRotation.eulerAngles();
    EXPECT_NEAR(Wrap(a.y), 10.0f, 0.05f);
    EXPECT_NEAR(Wrap(a.x), 5.0f, 0.05f);

    // Pitch input is kept within the orbit limits.
    rig->OnDrag(0.0f, 10.0f);  // orbitY -= 100
    Step();
    EXPECT_FLOAT_EQ(rig->orbitY, rig->minOrbitY);

    // With the spring on, the orbit holds for 2 s after the last change, and only at speed.
    rig->orbitReset = true;
    car->speed = 20.0f;
    Step(180);
    EXPECT_NE(rig->orbitX, 0.0f);
    car->speed = 30.0f;
    Step();
    EXPECT_EQ(rig->orbitX, 0.0f);
    EXPECT_EQ(rig->orbitY, 0.0f);
}

TEST_F(DrivingCamera, MobileDragAreaForwardsDragsOnlyWhenEnabled) {
    MakeDrive();
    TorvaCarSettings::instance->mobileControllerEnabled = true;
    GameObject* area = GameObject::Create("Drag Area");
    auto* drag = area->AddComponent<TorvaCarMobileUIDrag>();
    engine::PointerEventData e;
    e.delta = {50.0f, 0.0f};
    drag->OnDrag(e);
    EXPECT_TRUE(drag->isPressing);
    EXPECT_FLOAT_EQ(rig->orbitX, 5.0f);
    drag->OnEndDrag(e);
    EXPECT_FALSE(drag->isPressing);

    TorvaCarSettings::instance->mobileControllerEnabled = false;
    GameObject* off = GameObject::Create("Drag Area Off");
    off->AddComponent<TorvaCarMobileUIDrag>();
    EXPECT_FALSE(off->activeSelf());

    // No driving camera in the scene: a drag goes nowhere.
    TorvaCarSettings::instance->mobileControllerEnabled = true;
    GameObject::DestroyImmediate(rig->gameObject());
    drag->OnDrag(e);
    EXPECT_TRUE(drag->isPressing);
}

TEST_F(DrivingCamera, OcclusionPullsTheChaseViewInFrontOfAWall) {
    MakeDrive();
    Wall({0.0f, 0.0f, -3.0f}, {10.0f, 10.0f, 0.5f});  // front face at z = -2.75
    Step(3);
    const Vector3 p = rig->transform()->position();
    EXPECT_NEAR(p.z, -2.75f + 0.2f, 1e-3f);
    // On the line from the car to the chase point.
    EXPECT_NEAR(p.y, 2.0f * 2.75f / 5.8f, 1e-2f);
}

TEST_F(DrivingCamera, PartsOfTheCarDoNotOcclude) {
    MakeDrive();
    GameObject* spoiler = GameObject::Create("Spoiler");
    spoiler->transform()->SetParent(car->transform(), false);
    spoiler->transform()->set_localPosition({0.0f, 0.5f, -3.0f});
    spoiler->AddComponent<engine::BoxCollider>()->size = {3.0f, 3.0f, 0.3f};
    Step(3);
    ExpectNear(rig->transform()->position(), Vector3(0.0f, 2.0f, -5.8f));
}

TEST_F(DrivingCamera, OccludedCinematicViewFallsBackToChase) {
    MakeDrive();
    rig->ChangeCamera(Mode::CINEMATIC);
    Step(30);
    ASSERT_EQ(rig->cameraMode, Mode::CINEMATIC);
    Wall({0.0f, 0.0f, 5.0f}, {10.0f, 10.0f, 0.5f});  // between the car and the camera 10 m ahead
    Step(5);
    EXPECT_EQ(rig->cameraMode, Mode::TPS);
    EXPECT_EQ(rig->transform()->parent(), nullptr);
}

TEST_F(DrivingCamera, CollisionEventShakesOnlyTheChaseViewOfTheWatchedCar) {
    MakeDrive();
    Step(30);
    engine::Collision side;
    side.relativeVelocity = {10.0f, 0.0f, 0.0f};
    side.contacts.push_back({Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)});

    // Another local car's crash is not this camera's business.
    auto* other = GameObject::Create("Other Car")->AddComponent<TorvaCarControllerV>();
    other->set_enabled(false);
    TorvaCarControllerV::OnKVTPlayerCollision.Invoke(other, side);
    ExpectNear(rig->collisionPos, Vector3::zero());

    const float fov = cam->fieldOfView;
    TorvaCarControllerV::OnKVTPlayerCollision.Invoke(car, side);
    ExpectNear(rig->collisionPos, Vector3(-10.0f / 30.0f * 5.0f, 0.0f, 0.0f));
    EXPECT_NEAR(rig->targetFieldOfView, fov - 10.0f, 1e-4f);
    Step();
    EXPECT_LT(rig->pivot->transform()->localPosition().x, -0.1f);

    // An impact along the rig's up axis is scaled down to nothing.
    engine::PlayerLoop::ResetAll();
    MakeDrive();
    Step(30);
    const Vector3 up = rig->transform()->up();
    engine::Collision vertical;
    vertical.relativeVelocity = up * 20.0f;
    vertical.contacts.push_back({Vector3::zero(), up});
    TorvaCarControllerV::OnKVTPlayerCollision.Invoke(car, vertical);
    ExpectNear(rig->collisionPos, Vector3::zero());

    // Hood view: no shake.
    rig->ChangeCamera(Mode::FPS);
    Step();
    TorvaCarControllerV::OnKVTPlayerCollision.Invoke(car, side);
    ExpectNear(rig->collisionPos, Vector3::zero());

    // A disabled rig does not listen.
    rig->ChangeCamera(Mode::TPS);
    Step();
    rig->set_enabled(false);
    TorvaCarControllerV::OnKVTPlayerCollision.Invoke(car, side);
    ExpectNear(rig->collisionPos, Vector3::zero());
}

TEST_F(DrivingCamera, AutoFocusFramesCarAndTrailer) {
    MakeDrive();
    GameObject* body = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
    body->transform()->SetParent(car->transform(), false);
    body->transform()->set_localScale({5.0f, 1.0f, 1.0f});  // largest half-extent 2.5
    GameObject* trailer = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Cube);
    trailer->transform()->set_localScale({1.0f, 1.0f, 12.0f});  // 6
    engine::Coroutines::Start(rig->AutoFocus(car->transform(), trailer->transform()));
    Step(60);
    EXPECT_GT(rig->TPSDistance, 6.0f);
    EXPECT_LT(rig->TPSDistance, 23.8f);
    Step(150);
    EXPECT_NEAR(rig->TPSDistance, 23.8f, 1e-3f);
    EXPECT_NEAR(rig->TPSHeight, 5.525f, 1e-3f);

    // Without a target car the plain form leaves the chase alone; a rig destroyed mid-way ends it.
    rig->RemoveTarget();
    engine::Coroutines::Start(rig->AutoFocus());
    Step(5);
    EXPECT_NEAR(rig->TPSDistance, 23.8f, 1e-3f);
    rig->SetTarget(car);
    engine::Coroutines::Start(rig->AutoFocus());
    Step(5);
    GameObject::Destroy(rig->gameObject());
    Step(60);
    EXPECT_EQ(TorvaCarCamera::Instance(), nullptr);
}

TEST_F(DrivingCamera, RigInHoodOrWheelViewSurvivesTheCar) {
    for (Mode m : {Mode::FPS, Mode::WHEEL}) {
        engine::PlayerLoop::ResetAll();
        MakeDrive();
        rig->ChangeCamera(m);
        Step();
        ASSERT_TRUE(rig->transform()->IsChildOf(car->transform()));
        car->canControl = false;  // e.g. a countdown: still taken off
        GameObject::Destroy(car->gameObject());
        Step();
        ASSERT_EQ(TorvaCarCamera::Instance(), rig);
        EXPECT_EQ(rig->transform()->parent(), nullptr);
        EXPECT_FALSE(rig->cameraTarget.playerVehicle);
        Step(10);  // idle, nothing to follow
        // A new car can be taken up.
        MakeCar();
        rig->SetTarget(car);
        Step(2);
        EXPECT_EQ(rig->cameraMode, m);
    }
}

TEST_F(DrivingCamera, ReadersCopeWithTheRigGone) {
    MakeDrive();
    rig->ChangeCamera(Mode::FIXED);
    Step();
    ASSERT_TRUE(TorvaCarFixedCamera::Instance()->canTrackNow);
    GameObject::Destroy(rig->gameObject());
    Step(5);  // the fixed and cinematic cameras read the instance every frame
    EXPECT_EQ(TorvaCarCamera::Instance(), nullptr);
}

TEST_F(DrivingCamera, AutomaticChangeAfterTenSeconds) {
    MakeDrive();
    Step(11 * 60);
    EXPECT_EQ(rig->cameraMode, Mode::TPS);
    // The timer kept counting while off: the change comes at the next after-frame step.
    rig->useAutoChangeCamera = true;
    Step();
    EXPECT_EQ(rig->cameraMode, Mode::FPS);
    EXPECT_FLOAT_EQ(rig->autoChangeCameraTimer, 0.0f);
}
