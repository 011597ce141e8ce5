// The cameras around the driving camera: roadside, cinematic, hood mount, mirror, showroom.
#include <vector>

#include "CameraTestScene.h"
#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Physics.h"
#include "engine/ui/PointerEventData.h"
#include "game/TorvaCarController/Cameras/TorvaCarCameraCarSelection.h"
#include "game/TorvaCarController/Cameras/TorvaCarCinematicCamera.h"
#include "game/TorvaCarController/Cameras/TorvaCarFOVForCinematicCamera.h"
#include "game/TorvaCarController/Cameras/TorvaCarFixedCamera.h"
#include "game/TorvaCarController/Cameras/TorvaCarMirror.h"

using camtest::ExpectNear;
using camtest::Wrap;
using engine::GameObject;
using engine::Vector3;
using Mode = TorvaCarCamera::CameraMode;

namespace {

// Drives the cameras that surround the driving camera through the shared scene and checks where
// they stand, what they look at and when they draw. Most tests build a car by hand, add the rig or
// a single camera component, run frames and read the public fields. The components find the car or
// the cinematic camera through their parents or the rig's target, so parenting and the order of
// creation matter throughout. Time is counted in frames of kDt unless a test passes its own step.
class MountCameras : public camtest::CameraScene {
protected:
    // The mode is changed first and one frame is run, so the rig has already taken up the roadside
    // view when the camera is handed to the test.
    TorvaCarFixedCamera* FixedView() {
        MakeDrive();
        rig->ChangeCamera(Mode::FIXED);
        Step();
        return TorvaCarFixedCamera::Instance();
    }
};

}  // namespace

TEST_F(MountCameras, FixedCameraFieldOfViewByDistance) {
    TorvaCarFixedCamera* fixed = FixedView();
    // Pairs of distance and expected angle: the farther the car, the narrower the view. The car
    // stands at the origin, so the camera's z is the distance itself.
    for (auto [d, fov] : std::vector<std::pair<float, float>>{{4, 64}, {20, 36}, {40, 20}}) {
        fixed->transform()->set_position({0.0f, 0.0f, d});
        Step();
        EXPECT_NEAR(rig->targetFieldOfView, fov, 1e-3f) << d;
        // A car at rest: no drift, no look-ahead.
        ExpectNear(fixed->transform()->position(), Vector3(0.0f, 0.0f, d));
        ExpectNear(fixed->targetPosition, car->transform()->position());
    }
    // Too far: a new spot on the car's path at 90 % of the search length (nothing to hit).
    fixed->transform()->set_position({0.0f, 0.0f, 60.0f});
    Step();
    const float d = Vector3::Distance(fixed->transform()->position(), car->transform()->position());
    // The window sits around 45 m, which is 90 % of a 50 m search.
    EXPECT_GT(d, 44.9f);
    EXPECT_LT(d, 45.3f);
    // Distance alone would also accept a spot behind the car; z shows that it lies ahead.
    EXPECT_GT(fixed->transform()->position().z, 40.0f);
}

TEST_F(MountCameras, FixedCameraNeverEndsPastTheCarWhenAWallIsClose) {
    TorvaCarFixedCamera* fixed = FixedView();
    GameObject* wall = GameObject::Create("Wall");
    wall->transform()->set_position({0.0f, 0.0f, 3.0f});
    // 0.5 m thick and centred at z = 3, so its near face is at 2.75. Standing 5 m in from it would
    // mean z = -2.25, behind the car.
    wall->AddComponent<engine::BoxCollider>()->size = {40.0f, 20.0f, 0.5f};
    // The spot is partly random, so several fixed seeds are tried; each gives the same result on
    // every run.
    for (int seed = 1; seed <= 5; ++seed) {
        engine::Random::InitState(seed);
        fixed->ChangePosition();
        const Vector3 p = fixed->transform()->position();
        EXPECT_GT(p.z, 0.5f) << seed;  // still ahead of the car, looking back at it
        EXPECT_LT(p.z, 2.8f) << seed;
    }
    // A far wall: 5 m in from it, toward the car.
    wall->transform()->set_position({0.0f, 0.0f, 30.0f});
    // The wall was moved without a frame in between, so physics must be told of it or the search
    // would still meet the wall at its old place.
    engine::Physics::SyncTransforms();
    engine::Random::InitState(7);
    fixed->ChangePosition();
    // The near face is at 29.75, and 5 m less gives 24.75. The tolerance leaves room for the
    // random part.
    EXPECT_NEAR(fixed->transform()->position().z, 24.75f, 1.0f);
    EXPECT_LT(fixed->transform()->forward().z, 0.0f);  // facing the car
}

TEST_F(MountCameras, CinematicCameraStandsAheadLookingBack) {
    MakeCar();
    TorvaCarCinematicCamera* cinematic = TorvaCarCinematicCamera::Instance();
    // An arbitrary place, far from where the camera would go by itself, so a move without a target
    // would show.
    cinematic->transform()->set_position({3.0f, 4.0f, 5.0f});
    MakeRig();
    Step(10);  // no target yet: it stays where it is
    ExpectNear(cinematic->transform()->position(), Vector3(3.0f, 4.0f, 5.0f));
    rig->SetTarget(car);
    // 5 s of frames give the easing time to settle at 10 m ahead of the car and 1 m up.
    Step(300);
    ExpectNear(cinematic->transform()->position(), Vector3(0.0f, 1.0f, 10.0f), 1e-2f);
    ExpectNear(cinematic->transform()->forward(), Vector3(0.0f, 0.0f, -1.0f), 1e-3f);  // facing the car

    // Added to the pivot because the component looks for the cinematic camera above itself and
    // hands its FOV over during the frame.
    auto* fov = cinematic->pivot->AddComponent<TorvaCarFOVForCinematicCamera>();
    fov->FOV = 45.0f;
    Step();
    EXPECT_FLOAT_EQ(cinematic->targetFOV, 45.0f);
    // Placed under no cinematic camera it does nothing.
    GameObject::Create("Loose")->AddComponent<TorvaCarFOVForCinematicCamera>();
    // There is no value to check; the frame just has to run through.
    Step();
}

TEST_F(MountCameras, HoodJointIsConnectedToTheCarOrRemoved) {
    // No ready-made mounts: this test needs one whose body and joint are there before the hood
    // camera is.
    MakeCar(false, false);
    GameObject* mount = GameObject::Create("Hood");
    mount->transform()->SetParent(car->transform(), false);
    mount->AddComponent<engine::Rigidbody>();
    auto* joint = mount->AddComponent<engine::ConfigurableJoint>();
    // Added last, because the joint is looked up and connected as the component is added. The
    // check below runs without a frame in between.
    mount->AddComponent<TorvaCarHoodCamera>();
    EXPECT_EQ(joint->connectedBody.get(), car->rigid());

    // Has to exist before the faulty mount is built, since the error is logged while the component
    // is being added.
    engine::LogCapture log;
    GameObject* lonely = GameObject::Create("Lonely Mount");
    lonely->AddComponent<engine::Rigidbody>();
    lonely->AddComponent<engine::ConfigurableJoint>();
    lonely->AddComponent<TorvaCarHoodCamera>();
    EXPECT_EQ(
        log.CountContaining(engine::LogLevel::Error,
                            "Hood camera of the Lonely Mount has configurable joint with no connected body! "
                            "Disabling rigid and joint of the camera."),
        1);
    // The joint and the body are removed in the course of a frame, so they are looked for after
    // it.
    Step();
    EXPECT_EQ(lonely->GetComponent<engine::ConfigurableJoint>(), nullptr);
    EXPECT_EQ(lonely->GetComponent<engine::Rigidbody>(), nullptr);
}

TEST_F(MountCameras, ShakeFixTurnsInterpolationOffForOnePhysicsStep) {
    MakeDrive();
    auto* body = hoodMount->gameObject()->AddComponent<engine::Rigidbody>();
    // Kinematic, so the mount doesn't fall away from the car during the physics steps.
    body->isKinematic = true;
    // Set before the view changes, because the fix puts back the mode it found.
    body->interpolation = engine::RigidbodyInterpolation::Interpolate;
    rig->ChangeCamera(Mode::FPS);
    // A frame of 0.021 s instead of the usual 0.0167 s, so the fix, which lasts one physics step,
    // can be followed frame by frame: off after the second, back after the third.
    engine::PlayerLoop::Step(1, 0.021f);  // the reset for the hood view starts the fix
    engine::PlayerLoop::Step(1, 0.021f);
    EXPECT_EQ(body->interpolation, engine::RigidbodyInterpolation::None);
    engine::PlayerLoop::Step(1, 0.021f);
    EXPECT_EQ(body->interpolation, engine::RigidbodyInterpolation::Interpolate);
}

TEST_F(MountCameras, MirrorDrawsOnlyForTheControlledLocalCar) {
    MakeCar(false, false);
    GameObject* m = GameObject::Create("Mirror");
    m->transform()->SetParent(car->transform(), false);
    auto* mirrorCam = m->AddComponent<engine::Camera>();
    m->AddComponent<TorvaCarMirror>();
    GameObject* plain = GameObject::Create("Plain");
    auto* plainCam = plain->AddComponent<engine::Camera>();
    // Element 0 scales x, so a negated value swaps left and right as a mirror does. The plain
    // camera supplies the value to compare with.
    EXPECT_FLOAT_EQ(mirrorCam->projectionMatrix().m[0], -plainCam->projectionMatrix().m[0]);
    // The renderer culls the mirror's other side, so the picture is not drawn inside out.
    EXPECT_TRUE(mirrorCam->invertsWinding());
    EXPECT_FALSE(plainCam->invertsWinding());

    struct Case {
        bool canControl, isLocal, on;
    };
    // Both flags are needed: taking away either one turns the camera off.
    for (Case c : std::vector<Case>{{true, true, true}, {false, true, false}, {true, false, false}}) {
        car->canControl = c.canControl;
        car->IsLocal = c.isLocal;
        // The mirror reads the car's flags during the frame, so changing them has no effect until
        // then.
        Step();
        EXPECT_EQ(mirrorCam->enabled(), c.on) << c.canControl << c.isLocal;
    }
    EXPECT_FLOAT_EQ(mirrorCam->depth, 1.0f);

    GameObject* loose = GameObject::Create("Loose Mirror");
    auto* looseCam = loose->AddComponent<engine::Camera>();
    loose->AddComponent<TorvaCarMirror>();
    Step();
    // The first car is still in the scene, so this shows that a mirror looks for its car among its
    // parents and draws nothing without one.
    EXPECT_FALSE(looseCam->enabled());
}

TEST_F(MountCameras, ShowroomCameraAngles) {
    EXPECT_FLOAT_EQ(TorvaCarCameraCarSelection::ClampAngle(370.0f, -20.0f, 80.0f), 10.0f);
    // A full turn is taken off first and the limits come after: -400 becomes -40, then -20. With
    // the lower limit at -90 the next case keeps -40.
    EXPECT_FLOAT_EQ(TorvaCarCameraCarSelection::ClampAngle(-400.0f, -20.0f, 80.0f), -20.0f);
    EXPECT_FLOAT_EQ(TorvaCarCameraCarSelection::ClampAngle(-400.0f, -90.0f, 80.0f), -40.0f);

    GameObject* target = GameObject::Create("Turntable");
    GameObject* go = GameObject::Create("Showroom Camera");
    // Turned before the component is added, so this is the pitch it starts from.
    go->transform()->set_rotation(engine::Quaternion::Euler(-10.0f, 0.0f, 0.0f));
    auto* show = go->AddComponent<TorvaCarCameraCarSelection>();
    show->target = target->transform();
    show->selfTurn = false;
    show->selfTurnTime = 2.0f;
    Step(5);
    // A start pitch of -10 stays -10 (not read as 350 and clamped to 80).
    EXPECT_NEAR(show->y, -10.0f, 1e-4f);
    // The engine may report the pitch as 350, so it is wrapped before the comparison.
    EXPECT_NEAR(Wrap(go->transform()->eulerAngles().x), -10.0f, 1e-2f);
    EXPECT_NEAR(Vector3::Distance(go->transform()->position(), target->transform()->position()), 10.0f,
                1e-3f);

    engine::PointerEventData e;
    e.delta = {10.0f, 0.0f};
    // The handler is called directly and no frame follows, so the new heading and the stopped
    // turning are its own work.
    show->OnDrag(e);
    EXPECT_NEAR(show->x, 50.0f, 1e-3f);
    EXPECT_FALSE(show->selfTurn);
    Step(30);
    EXPECT_FALSE(show->selfTurn);
    // 30 frames are 0.5 s, too early; 70 in all are about 1.17 s, past the 1 s wait.
    Step(40);
    EXPECT_TRUE(show->selfTurn);  // turning on its own again 1 s after the drag
}
