#pragma once
// The test drive: until the game's own flow (splash, menus, the player-car wrapper) exists, the
// "TestDrive" map is played through this director. Installed by the game program, it adds
// itself to the map after each load and then
//   - finds the player's car and points the driving camera rig at it (making the rig around
//     the map's main camera when the map has none),
//   - every frame hands the car a fresh input record, read from the keys and axes the game
//     already names (arrows/WASD, Space, F, Left Shift/Control) and the on-screen controls
//     (touch buttons, pedals, joystick and steering wheel; the mouse acts as a finger), or
//     from a timed script in place of the devices,
//   - maps a few test-drive-only keys: lights, indicators, reset, trailer (see README).
//
//   TestDriveDirector::Install();               // once, before the map is loaded
//   engine::SceneManager::LoadScene("TestDrive");
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "game/TorvaCarController/Scripts/TorvaCarInputs.h"
#include "game/TorvaCarController/Scripts/TorvaCarScriptedDrive.h"

class TorvaCarCamera;
class TorvaCarControllerV;

class TestDriveDirector : public engine::Component {
    ENGINE_COMPONENT(TestDriveDirector)
public:
    static constexpr const char* kSceneName = "TestDrive";

    // Keys of the test drive only (the game's own keys are read as the game reads them; C,
    // the camera cycle, is the driving camera's own key).
    static constexpr engine::KeyCode kLightsKey = engine::KeyCode::L;     // off, low, low + high
    static constexpr engine::KeyCode kIndicatorKey = engine::KeyCode::I;  // off, left, right, all
    static constexpr engine::KeyCode kResetKey = engine::KeyCode::R;      // upright, lifted, stopped
    static constexpr engine::KeyCode kTrailerKey = engine::KeyCode::T;    // hitch the nearest, or release
    static constexpr engine::KeyCode kEngineKey = engine::KeyCode::E;     // engine off / on
    // A trailer farther than this from the car is not hitched by the trailer key.
    static constexpr float kTrailerReach = 12.0f;

    // Adds a director to every single load of the map that has none, and lets trailers ask
    // the driving camera to frame them. Idempotent; a reset of the frame loop undoes it.
    static void Install();
    static void Uninstall();
    static bool installed();
    // The director of the loaded map, null when none.
    static TestDriveDirector* Instance();

    // Plays `samples` (times from the director's start, in scaled time) in place of the
    // devices; an empty list gives the devices back.
    void SetScript(std::vector<TorvaCarScriptedDrive::Sample> samples);
    bool scripted() const { return !script_.empty(); }

    TorvaCarControllerV* car() const;
    TorvaCarCamera* rig() const;
    // The record handed to the car at the last frame step (null before the first).
    const std::shared_ptr<const TorvaCarInputs>& lastInputs() const { return last_; }

    // The input record the devices give this frame for `car` (gear shifts and the nitrous
    // fuel request are applied to the car on the way, as the game's own reader does).
    static TorvaCarInputs ReadDevices(TorvaCarControllerV* car);
    // The upright car, lifted and stopped where it stands.
    static void ResetCarPose(TorvaCarControllerV* car);
    // Hitches the nearest free trailer within reach, or releases the one in tow.
    static void ToggleTrailer(TorvaCarControllerV* car);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void FindCar();
    void SetUpCamera();
    void ReadTestDriveKeys(TorvaCarControllerV* car);
    void ReadOrbitDrag();

    engine::Ref<TorvaCarControllerV> car_;
    engine::Ref<TorvaCarCamera> rig_;
    std::vector<TorvaCarScriptedDrive::Sample> script_;
    float scriptStart_ = 0.0f;
    std::shared_ptr<const TorvaCarInputs> last_;
    bool dragging_ = false;
    engine::Vector2 lastMouse_;
};
