// The garage's orbit camera (poses stored and restored, pinch, collision, locked poses) and the
// free touch orbit camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "game/Common/CameraPosition.h"
#include "game/Common/SimpleOrbitCamera.h"
#include "game/Common/UltimateOrbitCamera.h"
#include "game/Common/Util/Localization/LanguageSelector.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using XQ::Common::CameraPosition;
using XQ::Common::LockedCameraPosition;
using XQ::Common::SimpleOrbitCamera;

namespace {

// Checks two orbit cameras by setting their fields or feeding touches, running frames and
// comparing the resulting pose, limits and view. The fixture's Make puts a target at the origin
// and a posed camera with the chosen orbit component beside it. In both, x is the heading and y
// the pitch in degrees, while the distance eases toward a zoom distance over several frames. Some
// calls act at once and others show in the next frame, so the tests place their checks before or
// after Step accordingly.
constexpr float kDt = 1.0f / 60.0f;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Uses the camera's own wrapping, so expected angles fall in the same range as its x and y fields.
float Wrap(float a) {
    return SimpleOrbitCamera::WrapAngle(a);
}

class OrbitCameras : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        // Settings live in memory, so a test neither reads nor changes what is stored on the
        // machine.
        engine::PlayerPrefs::OpenInMemory();
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }

    static void Step(int frames = 1) { engine::PlayerLoop::Step(frames, kDt); }

    // An orbit camera placed at `pos` looking along `rot`, orbiting a target at the origin.
    template <class T>
    T* Make(Vector3 pos = {0.0f, 0.0f, -10.0f}, Quaternion rot = Quaternion::identity()) {
        target = GameObject::Create("Car")->transform();
        GameObject* go = GameObject::Create("Orbit Camera");
        // The pose comes before the orbit component, so the orbit starts from the pose asked for.
        go->transform()->SetPositionAndRotation(pos, rot);
        cam = go->AddComponent<engine::Camera>();
        T* orbit = go->AddComponent<T>();
        // Assigned after the component is added but before the first Step, so the first frame
        // already has a target.
        orbit->Target = target;
        return orbit;
    }

    // Both point into the scene, which TearDown resets, and refer to the objects of the latest
    // Make call.
    engine::Transform* target = nullptr;
    engine::Camera* cam = nullptr;
};

}  // namespace

TEST_F(OrbitCameras, StoredPoseIsRestored) {
    auto* orbit = Make<SimpleOrbitCamera>({0.0f, 3.0f, -9.0f}, Quaternion::Euler(15.0f, 25.0f, 0.0f));
    // Differs from the camera's real distance, so the stored pose is taken while the distance is
    // still easing.
    orbit->StartDistance = 5.0f;
    Step(20);
    const CameraPosition pose = orbit->GetCameraPosition();

    // A clearly different pose, given time to take effect, so the restore below has something to
    // undo.
    orbit->SetCameraPosition({Quaternion::Euler(40.0f, 170.0f, 0.0f), Vector3(1.0f, 2.0f, 3.0f), 12.0f});
    Step(20);
    orbit->SetCameraPosition(pose);
    // No frame has run since the call: the stored position and rotation are applied at once.
    ExpectNear(orbit->transform()->position(), pose.Position);
    EXPECT_NEAR(Quaternion::Angle(orbit->transform()->rotation(), pose.Rotation), 0.0f, 0.05f);
    const Vector3 e = pose.Rotation.eulerAngles();
    // The heading comes from the turn about y and the pitch from the turn about x, so the letters
    // cross over.
    EXPECT_NEAR(orbit->x, Wrap(e.y), 1e-3f);
    EXPECT_NEAR(orbit->y, Wrap(e.x), 1e-3f);
    EXPECT_FLOAT_EQ(orbit->StartDistance, pose.Distance);

    // From the next frame: on the orbit at the stored distance (easing back toward the zoom
    // distance by 10 % of the gap) plus the screen offset.
    orbit->ScreenOffset = {1.0f, 0.0f, 0.0f};
    // With a stored distance of 8 and a zoom distance of 10 the next frame would use 8 + 2 * 0.1 =
    // 8.2.
    const float expected = pose.Distance + (orbit->targetDistance - pose.Distance) * 0.1f;
    Step();
    const Quaternion r = orbit->transform()->rotation();
    // The offset is added after the rotation, so it runs along the world axes and does not turn
    // with the camera.
    ExpectNear(orbit->transform()->position(), r * Vector3(0.0f, 0.0f, -expected) + Vector3(1.0f, 0.0f, 0.0f),
               1e-2f);
}

TEST_F(OrbitCameras, NegativePitchAndUnsetPoseAreRestoredSafely) {
    auto* orbit = Make<SimpleOrbitCamera>();
    orbit->SetCameraPosition({Quaternion::Euler(-10.0f, 30.0f, 0.0f), Vector3(0.0f, 1.0f, -6.0f), 6.0f});
    EXPECT_NEAR(orbit->y, -10.0f, 1e-3f);  // not 350, which the pitch limit would turn into 80
    // The pitch limit works in the frames, so a pitch read as 350 would show up here even if the
    // check above passed.
    Step(30);
    EXPECT_NEAR(Wrap(orbit->transform()->eulerAngles().x), -10.0f, 1e-2f);

    // A pose never set (all zero) leaves the camera where it is.
    const Vector3 before = orbit->transform()->position();
    orbit->SetCameraPosition(CameraPosition{});
    ExpectNear(orbit->transform()->position(), before);
    Step();
    const Vector3 after = orbit->transform()->position();
    // A zero quaternion is no rotation, and using one could spread NaN into the position once the
    // orbit is computed again.
    EXPECT_FALSE(std::isnan(after.x) || std::isnan(after.y) || std::isnan(after.z));
}

TEST_F(OrbitCameras, FieldOfViewOpensAtStartUpAndPinchZooms) {
    auto* orbit = Make<SimpleOrbitCamera>();
    EXPECT_FLOAT_EQ(orbit->targetFov, 0.0f);
    // The angle opens by 35 degrees a frame up to 80: the third step would reach 105 and is cut,
    // and the fourth shows that it stays there.
    for (float fov : {35.0f, 70.0f, 80.0f, 80.0f}) {
        Step();
        EXPECT_FLOAT_EQ(orbit->targetFov, fov);
    }

    engine::Input::FeedTouchDown(0, {100.0f, 100.0f});
    engine::Input::FeedTouchDown(1, {200.0f, 100.0f});
    Step();  // the first frame of a pinch only records the distance
    EXPECT_FLOAT_EQ(orbit->targetDistance, 10.0f);
    engine::Input::FeedTouchMove(1, {300.0f, 100.0f});  // 100 px further apart
    Step();
    // The fingers went from 100 to 200 px apart. At 0.05 per pixel that takes 5 off both the
    // distance of 10 and the angle of 80.
    EXPECT_NEAR(orbit->targetDistance, 5.0f, 1e-4f);
    EXPECT_NEAR(orbit->targetFov, 75.0f, 1e-4f);
    // 2000 px more would take off another 100, far below zero, so both values must stop at their
    // lower limits.
    engine::Input::FeedTouchMove(1, {2300.0f, 100.0f});
    Step();
    EXPECT_FLOAT_EQ(orbit->targetDistance, orbit->MinDistance);
    EXPECT_FLOAT_EQ(orbit->targetFov, orbit->MinFov);
}

TEST_F(OrbitCameras, SurfaceInFrontPushesTheOrbitOut) {
    auto* orbit = Make<SimpleOrbitCamera>();
    GameObject* wall = GameObject::Create("Body Panel");
    wall->transform()->set_position({0.0f, 0.0f, -9.0f});
    // The camera is at z = -10 and this face at -9.25.
    wall->AddComponent<engine::BoxCollider>()->size = {4.0f, 4.0f, 0.5f};  // near face 0.75 m ahead
    Step();
    // The 0.25 m sphere meets it after 0.5 m: 1.3 - 0.5 more.
    EXPECT_NEAR(orbit->StartDistance, 10.8f, 1e-3f);
}

TEST_F(OrbitCameras, LockedPoseIsTweenedThenTheOrbitTakesOver) {
    auto* orbit = Make<SimpleOrbitCamera>();
    // Lets the opening of the view finish first, so it doesn't mix with the preset's field of
    // view.
    Step(5);
    LockedCameraPosition lp;
    lp.CameraPoint = {Quaternion::Euler(20.0f, 40.0f, 0.0f), Vector3(3.0f, 4.0f, -5.0f), 7.0f};
    lp.FOV = 50.0f;
    lp.ScreenOffset = {0.0f, 1.0f, 0.0f};
    lp.DistanceLimits = {2.0f, 12.0f};
    lp.XRotationLimits = {-90.0f, 90.0f};
    lp.YRotationLimits = {-10.0f, 60.0f};
    lp.LimitY = true;
    orbit->SetCameraLockedPosition(lp, true, true);
    EXPECT_FALSE(orbit->zoomEnabled);
    // The preset's limits and the zoom lock hold from the call on, while the pose itself is still
    // on its way.
    EXPECT_FLOAT_EQ(orbit->MaxDistance, 12.0f);
    Step(18);  // 0.3 s
    EXPECT_TRUE(orbit->isLerping);

    // A second preset while the first runs: the first must not end it early.
    LockedCameraPosition lp2 = lp;
    lp2.CameraPoint = {Quaternion::Euler(10.0f, -30.0f, 0.0f), Vector3(-2.0f, 2.0f, -6.0f), 6.0f};
    orbit->SetCameraLockedPosition(lp2, true, true);
    Step(24);  // 0.7 s since the first call, 0.4 s since the second
    EXPECT_TRUE(orbit->isLerping);
    // 42 frames, or 0.7 s, since the second call: now that tween must have ended too.
    Step(18);
    ASSERT_FALSE(orbit->isLerping);
    EXPECT_FLOAT_EQ(orbit->targetFov, 50.0f);
    // The second preset's heading, kept as -30 rather than 330; the first one's 40 would mean that
    // it had won.
    EXPECT_NEAR(orbit->x, -30.0f, 0.05f);
    EXPECT_NEAR(orbit->y, 10.0f, 0.05f);
    ExpectNear(orbit->ScreenOffset, Vector3(0.0f, 1.0f, 0.0f));

    // The reset brings the start-up limits and the zoom back.
    orbit->ResetCamera();
    EXPECT_TRUE(orbit->zoomEnabled);
    EXPECT_FLOAT_EQ(orbit->MaxDistance, 25.0f);
    // The offset returns over several frames, unlike the limits above, which are back at once.
    Step(40);
    ExpectNear(orbit->ScreenOffset, Vector3::zero());
}

TEST_F(OrbitCameras, CameraPositionJsonHasTheRecordKeys) {
    // A turn of 60 degrees about y: sin 30 = 0.5 and cos 30 = 0.866. Unequal parts would reveal
    // swapped components.
    const CameraPosition pose{Quaternion(0.0f, 0.5f, 0.0f, 0.8660254f), Vector3(1.0f, 2.0f, 3.0f), 5.0f};
    const std::string text = engine::DumpJson(pose);
    const engine::Json j = engine::Json::parse(text);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // The order counts as well as the names: the keys come in the order of the record, where
    // sorting would put Distance first.
    EXPECT_EQ(keys, (std::vector<std::string>{"Rotation", "Position", "Distance"}));
    EXPECT_FLOAT_EQ(j["Rotation"]["y"].get<float>(), 0.5f);
    EXPECT_FLOAT_EQ(j["Rotation"]["w"].get<float>(), pose.Rotation.w);
    EXPECT_FLOAT_EQ(j["Position"]["z"].get<float>(), 3.0f);
    EXPECT_FLOAT_EQ(j["Distance"].get<float>(), 5.0f);
    CameraPosition back;
    // The text is read back into a fresh record, so writer and reader must agree on the keys.
    ASSERT_TRUE(engine::ParseJson(text, back));
    EXPECT_FLOAT_EQ(back.Rotation.w, pose.Rotation.w);
    EXPECT_FLOAT_EQ(back.Position.z, 3.0f);
    EXPECT_FLOAT_EQ(back.Distance, 5.0f);
}

TEST_F(OrbitCameras, ViewportFollowsTheLanguage) {
    auto* orbit = Make<UltimateOrbitCamera>();
    Step();
    struct Case {
        int language;
        bool min;
        float x, w;
    };
    for (Case c :
         std::vector<Case>{{0, true, 0.33f, 0.67f}, {1, true, 0.0f, 0.67f}, {0, false, 0.0f, 1.0f}}) {
        // Chosen before the call below, which reads the language and sets the camera's rect
        // without needing a frame.
        XQ::LanguageSelector::set_SelectedLanguage(c.language);
        orbit->UpdateViewportWidth(c.min);
        EXPECT_FLOAT_EQ(cam->rect.x, c.x);
        EXPECT_FLOAT_EQ(cam->rect.width, c.w);
        EXPECT_FLOAT_EQ(cam->rect.height, 1.0f);
    }
}

TEST_F(OrbitCameras, FreeOrbitPitchLimitSpinCapAndAutoRotate) {
    auto* orbit = Make<UltimateOrbitCamera>();
    Step();
    // A pitch drag past the top stops exactly there.
    engine::TouchControls::SetAxis("TouchPad-Y", -500.0f);
    engine::Input::FeedTouchDown(0, {100.0f, 100.0f});
    Step();
    EXPECT_FLOAT_EQ(orbit->y, 80.0f);
    EXPECT_NEAR(Wrap(orbit->transform()->eulerAngles().x), 80.0f, 0.05f);
    // The axis keeps its value until it is set again, so it is cleared and the finger lifted
    // before the spin is tested.
    engine::TouchControls::SetAxis("TouchPad-Y", 0.0f);
    engine::Input::FeedTouchUp(0, {100.0f, 100.0f});

    // Spinning keeps the heading velocity, capped either way.
    orbit->SpinEnabled = true;
    orbit->xVelocity = -50.0f;
    Step();
    EXPECT_FLOAT_EQ(orbit->xVelocity, -3.0f);
    // Ten more frames without input: while spinning is on, the velocity does not fade.
    Step(10);
    EXPECT_FLOAT_EQ(orbit->xVelocity, -3.0f);

    // Turning on its own settles at dt degrees per frame, reversed on request.
    orbit->SpinEnabled = false;
    orbit->xVelocity = 0.0f;
    orbit->AutoRotateOn = true;
    // The turning speed is approached gradually, so 5 s pass before one frame's change is
    // measured.
    Step(300);
    float before = orbit->x;
    Step();
    // One frame adds 1/60 of a degree, which makes about 1 degree a second.
    EXPECT_NEAR(orbit->x - before, kDt, 1e-4f);
    orbit->AutoRotateReverse = true;
    // Init follows the change of direction, and the velocity is then zeroed so that settling
    // starts from rest. The heading is read again afterwards, since only the change over one frame
    // counts.
    orbit->Init();
    orbit->xVelocity = 0.0f;
    Step(300);
    before = orbit->x;
    Step();
    EXPECT_NEAR(orbit->x - before, -kDt, 1e-4f);
}
