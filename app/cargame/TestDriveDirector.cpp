/*
 * Keeps one driving session going on the test map: a scene-load callback creates the director, and
 * the director then builds an input record for the player's car on each update. Awake registers
 * it, Start finds the car, the camera and the on-screen controls in that order, and Update fills
 * the record from the script or from the devices and hands it over. The subscription, the
 * registered director and the on-screen controls sit in one shared record, so the static methods
 * work without a director at hand. A missing car is not fatal, since Update searches again until
 * one turns up.
 */
#include "app/cargame/TestDriveDirector.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/cargame/TestDriveOnScreenControls.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/EventSystem.h"
#include "game/TorvaCarController/Cameras/TorvaCarCamera.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarTruckTrailer.h"
#include "game/VehicleController/CarController.h"

using engine::Input;
using engine::KeyCode;
using engine::Vector3;

namespace {

// Where the on-screen controls prefab is looked for.
constexpr const char* kControlsPrefab = "vehicle/UI/TorvaCarMobileControls";
// Degrees of orbit per pixel of mouse drag.
constexpr float kOrbitPerPixel = 0.03f;

// Outlives any one director: the subscription has to survive a map change to serve the next load,
// while the instance follows the director that is alive now.
struct Globals {
    engine::Subscription loaded;
    bool installed = false;
    bool resetHooked = false;
    engine::Ref<TestDriveDirector> instance;
    TestDriveOnScreenControls controls;
};

// Built on the first call, so it does not depend on the order in which static objects of other
// source files are constructed.
Globals& G() {
    static Globals g;
    return g;
}

// The player's car: the map's "PlayerCar" when it holds one, else the first car found.
TorvaCarControllerV* FindPlayerCar() {
    // An object of that name which yields no controller does not end the search; it falls through
    // to the scene-wide lookup.
    if (engine::GameObject* go = engine::GameObject::Find("PlayerCar"))
        if (auto* car = go->GetComponent<TorvaCarControllerV>()) return car;
    return engine::FindObjectOfType<TorvaCarControllerV>();
}

}  // namespace

// ---- installation -----------------------------------------------------------------------------

void TestDriveDirector::Install() {
    Globals& g = G();
    // This flag is apart from the installed one because Uninstall clears only the latter. Install,
    // Uninstall, Install therefore adds the reset hook once, not twice.
    if (!g.resetHooked) {
        g.resetHooked = true;
        // The frame loop's reset clears the scene events; the installation goes with them.
        engine::PlayerLoop::AddResetHook([] { Uninstall(); });
    }
    if (g.installed) return;
    g.installed = true;
    g.loaded = engine::Subscription(
        engine::SceneManager::sceneLoaded, [](engine::Scene scene, engine::LoadSceneMode mode) {
            // Additive loads bring a scene in beside the running one and must not start a test
            // drive.
            if (mode != engine::LoadSceneMode::Single) return;
            // A director that is still registered when the event arrives blocks a second one,
            // which would otherwise feed the same car.
            if (scene.name() != kSceneName || Instance()) return;
            engine::GameObject::Create("Test Drive")->AddComponent<TestDriveDirector>();
        });
}

// Stops later loads from getting a director; one already in the map keeps running.
void TestDriveDirector::Uninstall() {
    Globals& g = G();
    if (!g.installed) return;
    g.installed = false;
    g.loaded.Reset();
}

bool TestDriveDirector::installed() {
    return G().installed;
}

TestDriveDirector* TestDriveDirector::Instance() {
    return G().instance.get();
}

// ---- set-up -----------------------------------------------------------------------------------

void TestDriveDirector::SetScript(std::vector<TorvaCarScriptedDrive::Sample> samples) {
    // Sample times count from this call, because the clock restarts with the new list. A script
    // set at time 12 is asked for its 2.5 second sample at time 14.5.
    script_ = std::move(samples);
    scriptStart_ = engine::Time::time();
}

TorvaCarControllerV* TestDriveDirector::car() const {
    return car_.get();
}
TorvaCarCamera* TestDriveDirector::rig() const {
    return rig_.get();
}

void TestDriveDirector::Awake() {
    G().instance = this;
    scriptStart_ = engine::Time::time();
}

void TestDriveDirector::Start() {
    // The test map's look: a light haze that swallows the far walls into the horizon.
    engine::RenderSettings::fog = true;
    // Linear fog is absent up to the start distance and complete at the end distance. At 230 units
    // it covers half: (230 - 40) / (420 - 40) = 0.5.
    engine::RenderSettings::fogMode = engine::FogMode::Linear;
    engine::RenderSettings::fogStartDistance = 40.0f;
    engine::RenderSettings::fogEndDistance = 420.0f;
    engine::RenderSettings::fogColor = engine::Color(0.74f, 0.80f, 0.86f, 1.0f);
    // The car comes first because SetUpCamera aims the rig at whatever this finds.
    FindCar();
    SetUpCamera();
    TestDriveOnScreenControls::Place(kControlsPrefab);
    // The shared controls object outlives a map, so its lists may still describe the last one.
    // Scanning after Place takes in the new prefab without waiting for the periodic refresh in
    // Read.
    G().controls.Refresh();
    // The drag area of the screen orbits the camera; with these axes defined the rig no longer
    // turns with every move of the mouse.
    engine::TouchControls::RegisterAxis("TouchPad-X");
    engine::TouchControls::RegisterAxis("TouchPad-Y");
    if (!car_) engine::Log::Warning("[TestDrive] the map has no car to drive");
}

void TestDriveDirector::OnDestroy() {
    // Clears the slot only if it still holds this director, so a newer one that has registered
    // meanwhile keeps its place.
    if (G().instance.get() == this) G().instance.reset();
}

void TestDriveDirector::FindCar() {
    car_ = FindPlayerCar();
    // The test drive feeds the car itself: the player-car wrapper's own reading stands aside.
    if (TorvaCarControllerV* car = car_.get())
        if (auto* wrapper = car->GetComponent<XQ::VehicleController::CarController>()) wrapper->OverrideInputs = true;
}

void TestDriveDirector::SetUpCamera() {
    TorvaCarCamera* rig = TorvaCarCamera::Instance();
    if (!rig) {
        // The rig is made around the map's own camera, so there is one camera in use.
        engine::GameObject* go = engine::GameObject::Create("Driving Camera");
        engine::GameObject* camGo = engine::GameObject::FindWithTag("MainCamera");
        // A tagged object without a Camera does not count; a new tagged camera is made and the old
        // object is left as it is.
        if (!camGo || !camGo->GetComponent<engine::Camera>()) {
            camGo = engine::GameObject::Create("Main Camera");
            camGo->set_tag("MainCamera");
            camGo->AddComponent<engine::Camera>();
        }
        // The rig object takes over the camera's pose before the camera is parented and its local
        // pose zeroed. The view thus stays where the map put it until the rig moves it.
        go->transform()->set_position(camGo->transform()->position());
        go->transform()->set_rotation(camGo->transform()->rotation());
        camGo->transform()->SetParent(go->transform(), false);
        camGo->transform()->set_localPosition(Vector3::zero());
        camGo->transform()->set_localRotation(engine::Quaternion::identity());
        rig = go->AddComponent<TorvaCarCamera>();
    }
    rig_ = rig;
    // Adds ears only when the scene has none, so a listener placed by the map is not doubled.
    if (!engine::FindObjectOfType<engine::AudioListener>() && rig->actualCamera)
        rig->actualCamera->gameObject()->AddComponent<engine::AudioListener>();
    if (TorvaCarControllerV* car = car_.get()) rig->SetTarget(car);
}

// ---- the frame step ---------------------------------------------------------------------------

TorvaCarInputs TestDriveDirector::ReadDevices(TorvaCarControllerV* car) {
    TorvaCarInputs in;
    if (!car) return in;
    const TestDriveOnScreenControls::Reading touch = G().controls.Read();
    // A car that may not be controlled is held on the handbrake, and returning here also keeps
    // gear shifts and boost from reaching it.
    if (!car->canControl) {
        in.handbrakeInput = 1.0f;
        return in;
    }
    const float vertical = Input::GetAxis("Vertical");
    // Sums are not limited here. A vertical axis of -0.6 with no touch gives throttle -0.6 and
    // brake 0.6, while an axis of 0.8 with a full pedal gives throttle 1.8.
    in.throttleInput = vertical + touch.throttle;
    in.brakeInput = (vertical < 0.0f ? std::min(-vertical, 1.0f) : 0.0f) + touch.brake;
    // Space replaces the touch value instead of adding to it, so the two together still give 1.
    in.handbrakeInput = Input::GetKey(KeyCode::Space) ? 1.0f : touch.handbrake;
    in.steerInput = Input::GetAxis("Horizontal") + touch.steer;
    // Shifts act on the car at once and are not part of the record, so each call to this method in
    // a frame with a fresh press shifts again.
    if (!car->automaticGear) {
        if (Input::GetKeyDown(KeyCode::LeftShift) || touch.gearUp) car->ShiftGearUp();
        if (Input::GetKeyDown(KeyCode::LeftControl) || touch.gearDown) car->ShiftGearDown();
    }
    // Boost is refused while the direction is -1. Otherwise it overwrites the summed throttle with
    // 1, but leaves the brake as read.
    if (car->direction != -1 && (Input::GetKey(KeyCode::F) || touch.boost)) {
        in.boostInput = 1.0f;
        in.throttleInput = 1.0f;
        car->fuelInput = engine::Mathf::Clamp01(car->fuelInput + 1.0f);
    }
    return in;
}

void TestDriveDirector::Update() {
    // Covers a car that appears after Start or is replaced during play; until one is found the
    // update does nothing.
    if (!car_) FindCar();
    TorvaCarControllerV* car = car_.get();
    if (!car) return;
    if (rig_ && rig_->cameraTarget.playerVehicle.get() != car) rig_->SetTarget(car);

    // A new record per frame means that one kept from lastInputs is not rewritten by later frames.
    auto in = std::make_shared<TorvaCarInputs>();
    if (scripted()) {
        // When no sample is returned the record keeps its defaults. Lights, trailer and the other
        // test keys, and the orbit drag, are not read while a script is set.
        if (const auto* s = TorvaCarScriptedDrive::At(script_, engine::Time::time() - scriptStart_)) {
            in->throttleInput = s->throttle;
            in->brakeInput = s->brake;
            in->steerInput = s->steer;
            in->handbrakeInput = s->handbrake;
            in->clutchInput = s->clutch;
            in->boostInput = s->boost;
        }
    } else {
        *in = ReadDevices(car);
        ReadTestDriveKeys(car);
        ReadOrbitDrag();
    }
    // The car and last_ share one record. The copy has to come before the move, which leaves the
    // local pointer null.
    car->inputs = in;
    last_ = std::move(in);
}

void TestDriveDirector::ReadTestDriveKeys(TorvaCarControllerV* car) {
    // The next state is worked out from the car's own lamps, not from a counter. With high beams
    // on and low beams off, one press adds the low beams and the next turns both off.
    if (Input::GetKeyDown(kLightsKey)) {
        // Off -> low beams -> low and high beams -> off.
        if (!car->lowBeamHeadLightsOn) {
            car->lowBeamHeadLightsOn = true;
        } else if (!car->highBeamHeadLightsOn) {
            car->highBeamHeadLightsOn = true;
        } else {
            car->lowBeamHeadLightsOn = car->highBeamHeadLightsOn = false;
        }
    }
    if (Input::GetKeyDown(kIndicatorKey)) {
        using I = TorvaCarControllerV::IndicatorsOn;
        switch (car->indicatorsOn) {
            case I::Off:
                car->indicatorsOn = I::Left;
                break;
            case I::Left:
                car->indicatorsOn = I::Right;
                break;
            case I::Right:
                car->indicatorsOn = I::All;
                break;
            case I::All:
                car->indicatorsOn = I::Off;
                break;
        }
    }
    if (Input::GetKeyDown(kEngineKey)) car->KillOrStartEngine();
    if (Input::GetKeyDown(kResetKey)) ResetCarPose(car);
    if (Input::GetKeyDown(kTrailerKey)) ToggleTrailer(car);
}

void TestDriveDirector::ReadOrbitDrag() {
    TorvaCarCamera* rig = rig_.get();
    const engine::Vector3 m3 = Input::mousePosition();
    const engine::Vector2 mouse(m3.x, m3.y);
    // A drag with the right button, or with the left one (the finger) begun off the controls.
    if (Input::GetMouseButtonDown(1) ||
        (Input::GetMouseButtonDown(0) && !engine::EventSystem::IsPointerOverGameObject()))
        dragging_ = true;
    // The drag lasts until both buttons are up, so changing from one to the other without a gap
    // carries it on.
    if (!Input::GetMouseButton(0) && !Input::GetMouseButton(1)) dragging_ = false;
    if (dragging_ && rig && Input::mousePresent()) {
        const engine::Vector2 d = mouse - lastMouse_;
        if (d.x != 0.0f || d.y != 0.0f) rig->OnDrag(d.x * kOrbitPerPixel, d.y * kOrbitPerPixel);
    }
    // Stored on calls without a drag too, so a new drag starts from the last seen position instead
    // of jumping from where the previous one ended.
    lastMouse_ = mouse;
}

// ---- test-drive commands ----------------------------------------------------------------------

void TestDriveDirector::ResetCarPose(TorvaCarControllerV* car) {
    if (!car) return;
    engine::Transform* t = car->transform();
    // Keep the heading, drop pitch and roll.
    const Vector3 forward = t->forward();
    // Heading is measured from +Z towards +X: a forward of (1, 0, 0) gives 90 degrees. A nose
    // pointing straight up has no flat part, and atan2(0, 0) makes that 0.
    float heading = std::atan2(forward.x, forward.z) * engine::Mathf::Rad2Deg;
    if (!std::isfinite(heading)) heading = 0.0f;
    t->set_rotation(engine::Quaternion::Euler(0.0f, heading, 0.0f));
    t->set_position(t->position() + Vector3(0.0f, 1.5f, 0.0f));
    // Without this the body would carry its old fall or spin into the new pose.
    if (engine::Rigidbody* body = car->rigid()) {
        body->set_velocity(Vector3::zero());
        body->set_angularVelocity(Vector3::zero());
    }
    car->resetTime = 0.0f;
}

void TestDriveDirector::ToggleTrailer(TorvaCarControllerV* car) {
    if (!car) return;
    // Returns after a release, so one press cannot let go of a trailer and hitch it again.
    if (TorvaCarTruckTrailer* towed = car->attachedTrailer.get()) {
        towed->DetachTrailer();
        return;
    }
    TorvaCarTruckTrailer* nearest = nullptr;
    // The reach doubles as the first best distance. With trailers at 9 and 7 units, 9 passes the
    // limit of 12 and 7 then replaces it; at equal distances the later one in the list wins.
    float best = kTrailerReach;
    for (TorvaCarTruckTrailer* trailer : engine::FindObjectsOfType<TorvaCarTruckTrailer>()) {
        if (trailer->attached) continue;
        const float d = (trailer->transform()->position() - car->transform()->position()).magnitude();
        if (d <= best) {
            best = d;
            nearest = trailer;
        }
    }
    if (nearest) nearest->AttachTrailer(car);
}
