// The test-drive director on the shipped test map, headless: what it sets up, what the keys,
// touch buttons and scripts hand the car, and the test-drive-only keys.
#include <gtest/gtest.h>

#include <cmath>

#include "app/cargame/TestDriveDirector.h"
#include "app/cargame/TestDriveOnScreenControls.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "game/TorvaCarController/Cameras/TorvaCarCamera.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarUIController.h"

using engine::Input;
using engine::KeyCode;

namespace {

constexpr float kDt = 1.0f / 60.0f;

class TestDrive : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        TestDriveDirector::Install();
        ASSERT_TRUE(engine::SceneManager::LoadScene(TestDriveDirector::kSceneName));
        director = TestDriveDirector::Instance();
        ASSERT_NE(director, nullptr);
        Step(2);
        car = director->car();
        ASSERT_NE(car, nullptr);
    }
    void TearDown() override { engine::PlayerLoop::ResetAll(); }

    static void Step(int frames = 1) { engine::PlayerLoop::Step(frames, kDt); }
    // Holds `key` for `frames` frames.
    static void Hold(KeyCode key, int frames) {
        Input::FeedKey(key, true);
        Step(frames);
    }
    static void Tap(KeyCode key) {
        Input::FeedKey(key, true);
        Step();
        Input::FeedKey(key, false);
        Step();
    }
    const TorvaCarInputs& In() const { return *director->lastInputs(); }

    TestDriveDirector* director = nullptr;
    TorvaCarControllerV* car = nullptr;
};

TEST_F(TestDrive, FindsThePlayersCarAndBuildsTheDrivingCameraAroundTheMapsCamera) {
    // The map's "PlayerCar", marked by the player-car wrapper as the local player's.
    EXPECT_EQ(car->gameObject()->name(), "YOU_PlayerCar");
    TorvaCarCamera* rig = director->rig();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig, TorvaCarCamera::Instance());
    EXPECT_EQ(rig->cameraTarget.playerVehicle.get(), car);
    // One camera in use: the map's own, now below the rig's pivot, with the listener on it.
    ASSERT_TRUE(rig->actualCamera);
    EXPECT_EQ(rig->actualCamera->gameObject()->name(), "Main Camera");
    EXPECT_TRUE(rig->actualCamera->transform()->IsChildOf(rig->transform()));
    EXPECT_EQ(engine::FindObjectsOfType<engine::Camera>().size(), 1u);
    EXPECT_NE(rig->actualCamera->GetComponent<engine::AudioListener>(), nullptr);
    // After a second of frames the chase view sits behind and above the car.
    Step(60);
    const engine::Vector3 toRig = rig->transform()->position() - car->transform()->position();
    EXPECT_LT(engine::Vector3::Dot(toRig, car->transform()->forward()), -3.0f);
    EXPECT_GT(toRig.y, 1.0f);
}

TEST_F(TestDrive, OnlyTheTestMapGetsADirectorAndOnlyWhileInstalled) {
    engine::SceneManager::RegisterSceneBuilder("Elsewhere", [](engine::Scene) {});
    ASSERT_TRUE(engine::SceneManager::LoadScene("Elsewhere"));
    Step();
    EXPECT_EQ(TestDriveDirector::Instance(), nullptr);
    // Loaded again: one new director, not two.
    ASSERT_TRUE(engine::SceneManager::LoadScene(TestDriveDirector::kSceneName));
    Step();
    EXPECT_EQ(engine::FindObjectsOfType<TestDriveDirector>().size(), 1u);
    TestDriveDirector::Uninstall();
    ASSERT_TRUE(engine::SceneManager::LoadScene(TestDriveDirector::kSceneName));
    Step();
    EXPECT_EQ(TestDriveDirector::Instance(), nullptr);
    EXPECT_FALSE(TestDriveDirector::installed());
}

TEST_F(TestDrive, KeysGiveAFreshRecordEveryFrameAsTheGameReadsThem) {
    // Nothing held: a zero record, replaced every frame.
    auto before = director->lastInputs();
    Step();
    EXPECT_NE(director->lastInputs(), before);
    EXPECT_EQ(car->inputs, director->lastInputs());
    EXPECT_EQ(In().throttleInput, 0.0f);

    Hold(KeyCode::UpArrow, 40);
    EXPECT_NEAR(In().throttleInput, 1.0f, 1e-4f);
    EXPECT_EQ(In().brakeInput, 0.0f);
    Input::FeedKey(KeyCode::UpArrow, false);
    Hold(KeyCode::S, 40);  // the axis goes negative: brake, and a negative throttle the car limits
    EXPECT_NEAR(In().brakeInput, 1.0f, 1e-4f);
    Input::FeedKey(KeyCode::S, false);
    Hold(KeyCode::D, 40);
    EXPECT_NEAR(In().steerInput, 1.0f, 1e-4f);
    Input::FeedKey(KeyCode::D, false);
    Hold(KeyCode::Space, 1);
    EXPECT_EQ(In().handbrakeInput, 1.0f);
    Input::FeedKey(KeyCode::Space, false);

    // Nitrous: full throttle and the fuel request, unless the car is reversing.
    car->fuelInput = 0.0f;
    Hold(KeyCode::F, 1);
    EXPECT_EQ(In().boostInput, 1.0f);
    EXPECT_EQ(In().throttleInput, 1.0f);
    EXPECT_EQ(car->fuelInput, 1.0f);
    car->direction = -1;
    car->fuelInput = 0.0f;
    Step();
    EXPECT_EQ(In().boostInput, 0.0f);
    Input::FeedKey(KeyCode::F, false);
    Step();

    // A car that may not be driven gets the handbrake and nothing else.
    car->canControl = false;
    Hold(KeyCode::UpArrow, 10);
    EXPECT_EQ(In().throttleInput, 0.0f);
    EXPECT_EQ(In().handbrakeInput, 1.0f);
}

TEST_F(TestDrive, TouchButtonsAddToTheKeys) {
    engine::TouchControls::Press("Gas");
    engine::TouchControls::Press("Steer-Left");
    Step();
    EXPECT_EQ(In().throttleInput, 1.0f);
    EXPECT_EQ(In().steerInput, -1.0f);
    engine::TouchControls::Release("Gas");
    engine::TouchControls::Release("Steer-Left");
    engine::TouchControls::Press("Handbrake-2");
    engine::TouchControls::Press("Brake");
    Step();
    EXPECT_EQ(In().throttleInput, 0.0f);
    EXPECT_EQ(In().handbrakeInput, 1.0f);
    EXPECT_EQ(In().brakeInput, 1.0f);
}

// The centre of a control of the placed on-screen controls, in screen pixels.
engine::Vector2 CentreOf(const char* name) {
    engine::GameObject* go = engine::GameObject::Find(name);
    if (!go) return {-1.0f, -1.0f};
    const auto corners = go->GetComponent<engine::RectTransform>()->GetWorldCorners();
    return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
}

TEST_F(TestDrive, TheMouseIsAFingerOnTheOnScreenPedals) {
    // The director placed the vehicle family's on-screen controls.
    ASSERT_NE(engine::FindObjectOfType<TorvaCarUIController>(), nullptr);
    const struct {
        const char* control;
        float TorvaCarInputs::*field;
    } cases[] = {
        {"Gas Pedal", &TorvaCarInputs::throttleInput},
        {"Brake Pedal", &TorvaCarInputs::brakeInput},
        {"Handbrake Button", &TorvaCarInputs::handbrakeInput},
    };
    for (const auto& c : cases) {
        const engine::Vector2 at = CentreOf(c.control);
        ASSERT_GE(at.x, 0.0f) << c.control;
        Input::FeedMousePosition(at);
        Step();
        Input::FeedMouseButton(0, true);
        Step(20);
        EXPECT_NEAR(In().*c.field, 1.0f, 1e-4f) << c.control;
        // Pressing a control is not a drag of the camera.
        EXPECT_EQ(director->rig()->orbitX, 0.0f) << c.control;
        Input::FeedMouseButton(0, false);
        Step(20);
        EXPECT_EQ(In().*c.field, 0.0f) << c.control;
    }
}

TEST_F(TestDrive, ADragOffTheControlsOrbitsTheCamera) {
    // The top middle of the screen: sky, no control there.
    const float x = engine::Screen::width() * 0.5f, y = engine::Screen::height() * 0.9f;
    Input::FeedMousePosition({x, y});
    Step();
    Input::FeedMouseButton(0, true);
    Step();
    Input::FeedMousePosition({x + 60.0f, y});
    Step();
    EXPECT_GT(director->rig()->orbitX, 1.0f);
    const float held = director->rig()->orbitX;
    Input::FeedMouseButton(0, false);
    Step();
    // Moving the mouse alone does not turn the view.
    Input::FeedMousePosition({x - 200.0f, y - 100.0f});
    Step();
    EXPECT_EQ(director->rig()->orbitX, held);
}

TEST_F(TestDrive, PedalsAreToldApartByTheirNames) {
    using R = TestDriveOnScreenControls::PedalRole;
    const struct {
        const char* name;
        R role;
    } cases[] = {
        {"Gas", R::Throttle},
        {"UI_Throttle", R::Throttle},
        {"Accelerator", R::Throttle},
        {"Brake Pedal", R::Brake},
        {"Handbrake", R::Handbrake},
        {"HandBrake-2", R::Handbrake},
        {"NOS", R::Boost},
        {"Nitrous", R::Boost},
        {"Steer Left", R::SteerLeft},
        {"RightButton", R::SteerRight},
        {"Horn", R::None},
    };
    for (const auto& c : cases) EXPECT_EQ(TestDriveOnScreenControls::RoleOf(c.name), c.role) << c.name;
}

TEST_F(TestDrive, AScriptTakesThePlaceOfTheDevices) {
    director->SetScript({{0.0f, 0.6f, 0.0f, 0.3f}, {0.5f, 0.0f, 1.0f, -0.2f, 1.0f}});
    Input::FeedKey(KeyCode::UpArrow, true);  // ignored while scripted
    Step(3);
    EXPECT_EQ(In().throttleInput, 0.6f);
    EXPECT_EQ(In().steerInput, 0.3f);
    Step(30);
    EXPECT_EQ(In().throttleInput, 0.0f);
    EXPECT_EQ(In().brakeInput, 1.0f);
    EXPECT_EQ(In().handbrakeInput, 1.0f);
    director->SetScript({});
    Step(40);
    EXPECT_NEAR(In().throttleInput, 1.0f, 1e-4f);
}

TEST_F(TestDrive, TestDriveKeysSwitchLampsIndicatorsAndTheCamera) {
    Tap(TestDriveDirector::kLightsKey);
    EXPECT_TRUE(car->lowBeamHeadLightsOn);
    EXPECT_FALSE(car->highBeamHeadLightsOn);
    Tap(TestDriveDirector::kLightsKey);
    EXPECT_TRUE(car->highBeamHeadLightsOn);
    Tap(TestDriveDirector::kLightsKey);
    EXPECT_FALSE(car->lowBeamHeadLightsOn || car->highBeamHeadLightsOn);

    using I = TorvaCarControllerV::IndicatorsOn;
    Tap(TestDriveDirector::kIndicatorKey);
    EXPECT_EQ(car->indicatorsOn, I::Left);
    Tap(TestDriveDirector::kIndicatorKey);
    Tap(TestDriveDirector::kIndicatorKey);
    EXPECT_EQ(car->indicatorsOn, I::All);
    Tap(TestDriveDirector::kIndicatorKey);
    EXPECT_EQ(car->indicatorsOn, I::Off);

    // C is the rig's own key: it leaves the chase view.
    ASSERT_EQ(director->rig()->cameraMode, TorvaCarCamera::CameraMode::TPS);
    Tap(KeyCode::C);
    EXPECT_NE(director->rig()->cameraMode, TorvaCarCamera::CameraMode::TPS);
}

TEST_F(TestDrive, ResetKeyStandsAnOverturnedCarUpKeepingItsHeading) {
    Step(60);  // settled on its wheels
    engine::Transform* t = car->transform();
    const engine::Vector3 at = t->position();
    t->set_rotation(engine::Quaternion::Euler(0.0f, 90.0f, 170.0f));
    t->set_position(at + engine::Vector3(0.0f, 1.0f, 0.0f));
    Input::FeedKey(TestDriveDirector::kResetKey, true);
    Step();
    EXPECT_GT(t->position().y, at.y + 2.0f);
    EXPECT_GT(engine::Vector3::Dot(t->up(), engine::Vector3::up()), 0.999f);
    EXPECT_NEAR(engine::Vector3::Dot(t->forward(), engine::Vector3::right()), 1.0f, 1e-3f);
    Input::FeedKey(TestDriveDirector::kResetKey, false);
    // It falls back onto its wheels and stays upright.
    Step(120);
    EXPECT_GT(engine::Vector3::Dot(t->up(), engine::Vector3::up()), 0.95f);
    EXPECT_LT(t->position().y, at.y + 0.5f);
}

TEST_F(TestDrive, TrailerKeyWithNoTrailerInReachDoesNothing) {
    Tap(TestDriveDirector::kTrailerKey);
    EXPECT_FALSE(car->attachedTrailer);
}

}  // namespace
