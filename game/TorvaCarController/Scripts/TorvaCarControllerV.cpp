/*
 * Drives one wheeled car: player or remote inputs become throttle, brake, steering and clutch
 * values, and these become engine speed, wheel torques and body forces. Update filters the inputs
 * and decides on reverse, then handles sounds, righting, damage and drift reports. FixedUpdate
 * works out road speed and engine rpm, applies torque and brakes to the wheels, then runs gearbox,
 * clutch, stabilising forces and helpers. The two steps meet only in member fields, so each works
 * with the values the other left last. Gear shifts and delayed engine starts are coroutines that
 * hold a flag, changingGear or engineStarting, while they wait. Awake has to prepare the torque
 * curve, steering reference and wheel models before either step runs.
 */
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

#include <cmath>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/physics/WheelCollider.h"
#include "game/Game-Files/Scripts/DriftManager/DriftManager.h"
#include "game/Game-Files/Scripts/UI/Screens/GameplayUI.h"
#include "game/VehicleController/CarController.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
using Wheel = TorvaCarControllerWheelCollider;

namespace {

// NaN and both infinities become 0. Clamping alone would not do, since comparisons with NaN are
// false and it could pass through into forces.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The function-local static makes the registration happen once per process, however many cars are
// constructed.
void HookReset() {
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { TorvaCarControllerV::ResetStatics(); });
        return true;
    }();
    (void)hooked;
}

}  // namespace

TorvaCarControllerV::TorvaCarControllerV() { HookReset(); }
TorvaCarControllerV::~TorvaCarControllerV() = default;

// The events are static and outlive any single car, so subscribers from an earlier play session
// have to be dropped here.
void TorvaCarControllerV::ResetStatics() {
    OnQVRPlayerSpawned.Clear();
    OnQVRPlayerDestroyed.Clear();
    OnKVTPlayerCollision.Clear();
}

// ---- properties ------------------------------------------------------------------------------------

const std::vector<engine::Ref<Wheel>>& TorvaCarControllerV::allWheelColliders() {
    // The cached list is rebuilt when it is empty or when one of its wheels has died. Adding a
    // wheel alone does not trigger a rebuild while the cached ones live. Callers get a reference
    // to the member, so it should not be kept across calls that may rebuild it.
    bool stale = _allWheelColliders.empty();
    for (const auto& w : _allWheelColliders)
        if (!w) stale = true;
    if (stale) {
        _allWheelColliders.clear();
        for (Wheel* w : GetComponentsInChildren<Wheel>(true)) _allWheelColliders.push_back(w);
    }
    return _allWheelColliders;
}

engine::Rigidbody* TorvaCarControllerV::rigid() {
    if (!_rigid) _rigid = GetComponent<engine::Rigidbody>();
    return _rigid.get();
}

bool TorvaCarControllerV::runEngineAtAwake() const {
    auto* s = TorvaCarSettings::Instance();
    return s && s->runEngineAtAwake;
}
bool TorvaCarControllerV::autoReverse() const {
    // An externally driven car may reverse whatever the settings say, because ReversePermission
    // reads this first.
    if (externalController) return true;
    auto* s = TorvaCarSettings::Instance();
    return s && s->autoReverse;
}
bool TorvaCarControllerV::useAutomaticClutch() const {
    auto* s = TorvaCarSettings::Instance();
    return s && s->useAutomaticClutch;
}

// Each generated getter returns its value by copy, and an empty vector or null pointer when there
// are no settings, so callers need no settings check of their own.
#define TORVA_SETTINGS_CLIP(Type, Name, Field)        \
    Type TorvaCarControllerV::Name() const {          \
        auto* s = TorvaCarSettings::Instance();       \
        return s ? s->Field : Type();                 \
    }
TORVA_SETTINGS_CLIP(std::vector<std::shared_ptr<engine::AudioClip>>, gearShiftingClips, gearShiftingClips)
TORVA_SETTINGS_CLIP(std::vector<std::shared_ptr<engine::AudioClip>>, crashClips, crashClips)
TORVA_SETTINGS_CLIP(std::shared_ptr<engine::AudioClip>, reversingClip, reversingClip)
TORVA_SETTINGS_CLIP(std::shared_ptr<engine::AudioClip>, windClip, windClip)
TORVA_SETTINGS_CLIP(std::shared_ptr<engine::AudioClip>, brakeClip, brakeClip)
TORVA_SETTINGS_CLIP(std::shared_ptr<engine::AudioClip>, NOSClip, NOSClip)
TORVA_SETTINGS_CLIP(std::shared_ptr<engine::AudioClip>, turboClip, turboClip)
TORVA_SETTINGS_CLIP(std::vector<std::shared_ptr<engine::AudioClip>>, blowClip, blowoutClip)
#undef TORVA_SETTINGS_CLIP

engine::GameObject* TorvaCarControllerV::contactSparkle() const {
    // The pointer is borrowed from the settings and is null without them.
    auto* s = TorvaCarSettings::Instance();
    return s ? s->contactParticles.get() : nullptr;
}
engine::GameObject* TorvaCarControllerV::scratchSparkle() const {
    auto* s = TorvaCarSettings::Instance();
    return s ? s->scratchParticles.get() : nullptr;
}

// ---- lifecycle -----------------------------------------------------------------------------------

void TorvaCarControllerV::Awake() {
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    engine::Rigidbody* body = rigid();
    if (body) {
        body->neverSleep = true;
        if (settings) body->maxAngularVelocity = settings->maxAngularVelocity;
    }

    gearShiftingThreshold = Mathf::Clamp(gearShiftingThreshold, 0.25f, 1.0f);
    // Too large a value drops to 0.15 instead of the limit: 0.5 becomes 0.15, while 0.4 stays. The
    // lower bound keeps the smoothing time in EngineStep above zero.
    if (engineInertia > 0.4f) engineInertia = 0.15f;
    if (engineInertia < 0.02f) engineInertia = 0.02f;

    // A template without a torque curve would never drive: it gets the one its four values make.
    if (engineTorqueCurve.length() == 0) ReCreateEngineTorqueCurve();
    // FixedUpdate compares against these copies to decide on a rebuild. Taking them here keeps a
    // torque curve supplied by the template from being replaced in the first physics step.
    oldEngineTorque = maxEngineTorque;
    oldMaxTorqueAtRPM = maxEngineTorqueAtRPM;
    oldMinEngineRPM = minEngineRPM;
    oldMaxEngineRPM = maxEngineRPM;

    // Substeps are a setting of the whole vehicle, so configuring them through one wheel is
    // enough.
    if (auto* first = GetComponentInChildren<engine::WheelCollider>(true))
        first->ConfigureVehicleSubsteps(configureVehicleSubsteps.speedThreshold,
                                        configureVehicleSubsteps.stepsBelowThreshold,
                                        configureVehicleSubsteps.stepsAboveThreshold);

    if (FrontLeftWheelCollider) FrontLeftWheelCollider->wheelModel = FrontLeftWheelTransform;
    if (FrontRightWheelCollider) FrontRightWheelCollider->wheelModel = FrontRightWheelTransform;
    if (RearLeftWheelCollider) RearLeftWheelCollider->wheelModel = RearLeftWheelTransform;
    if (RearRightWheelCollider) RearRightWheelCollider->wheelModel = RearRightWheelTransform;
    // Colliders and models are paired by index; a collider beyond the end of the model list keeps
    // the model it has.
    for (size_t i = 0; i < ExtraRearWheelsCollider.size(); ++i)
        if (ExtraRearWheelsCollider[i] && i < ExtraRearWheelsTransform.size())
            ExtraRearWheelsCollider[i]->wheelModel = ExtraRearWheelsTransform[i];

    // Must be taken before the first EngineStep, which overwrites steerAngle. It is the full-lock
    // reference for the steering modes and for the steering rate in InputStep.
    orgSteerAngle = steerAngle;

    engine::GameObject* particles = engine::GameObject::Create("All Contact Particles");
    particles->transform()->SetParent(transform(), false);
    allContactParticles = particles;

    CreateAudioSources();

    // Both fields are needed: InputStep switches the engine off again as soon as it finds
    // fuelInput at zero.
    if ((settings && settings->runEngineAtAwake) || externalController) {
        engineRunning = true;
        fuelInput = 1.0f;
    }

    // The fallback narrows the lock as speed rises: 40 degrees at rest, 7 at 120 km/h and 5 at 200
    // km/h.
    if (!steerAngleCurve || steerAngleCurve->length() == 0)
        steerAngleCurve = std::make_shared<engine::AnimationCurve>(
            engine::AnimationCurve{{0.0f, 40.0f}, {120.0f, 7.0f}, {200.0f, 5.0f}});

    MyCarController = GetComponent<XQ::VehicleController::CarController>();
}

void TorvaCarControllerV::OnEnable() {
    // A flag left over from an unfinished shift would hold the throttle at zero and block
    // automatic shifting.
    changingGear = false;
    currentGear = 0;
}

void TorvaCarControllerV::Start() {
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    ActiveBehavior = settings ? settings->selectedBehaviorType() : nullptr;
    // overrideBehavior keeps the car's own values at startup. The public SetBehavior does not look
    // at that flag.
    if (!overrideBehavior && ActiveBehavior) TorvaCarControllerCore::SetBehavior(this, ActiveBehavior);

    if (!MyCarController) MyCarController = GetComponent<XQ::VehicleController::CarController>();
    // Only a car that may report drifts gets a manager; for the others it is not set here, and
    // ReportsDrift checks it for null.
    if (ReportsDriftCandidate()) {
        if (GameplayUI* ui = GameplayUI::Instance()) manager = ui->DriftMan;
    }
}

void TorvaCarControllerV::OnDestroy() {
    if (!OnQVRPlayerDestroyed.empty()) OnQVRPlayerDestroyed.Invoke(this);
    // The player's driving camera rides along below the car; it outlives it. Looked up by type
    // name: the camera lives in a library that builds on this one.
    if (!canControl) return;
    // The car's own object is skipped, since detaching it would move the car and not a camera. The
    // loop stops at the first match because the hierarchy has just changed.
    for (engine::Component* c : GetComponentsInChildren<engine::Component>(true)) {
        if (std::string_view(c->typeName()) != "TorvaCarCamera" || c->gameObject() == gameObject()) continue;
        c->transform()->SetParent(nullptr, true);
        break;
    }
}

// Only the player's own car reports drifts: in a room the wrapper also reports its client's
// bot cars as the local player's, so the car must be marked as the player's own as well.
bool TorvaCarControllerV::ReportsDriftCandidate() const {
    return MyCarController && MyCarController->IsLocalPlayer && IsLocal;
}

// DriftDetection uses manager without a further check whenever this returns true.
bool TorvaCarControllerV::ReportsDrift() const { return manager && ReportsDriftCandidate(); }

float TorvaCarControllerV::ForwardSpeed() {
    engine::Rigidbody* body = rigid();
    if (!body) return 0.0f;
    // Velocity along the car's own z axis, in metres per second and negative when rolling
    // backwards, unlike speed, which is an unsigned km/h value.
    return transform()->InverseTransformDirection(body->velocity()).z;
}

const TorvaCarControllerV::Gear* TorvaCarControllerV::CurrentGearEntry() {
    if (gears.empty()) return nullptr;
    // The clamp covers a currentGear that has not yet been corrected by FixedUpdate. The returned
    // pointer goes stale once InitGears refills the table.
    int i = Mathf::Clamp(currentGear, 0, static_cast<int>(gears.size()) - 1);
    return &gears[static_cast<size_t>(i)];
}

// ---- engine commands -----------------------------------------------------------------------------

void TorvaCarControllerV::KillOrStartEngine() {
    // While a delayed start is pending engineRunning is still false, so the toggle lands in
    // StartEngine, which ignores it.
    if (!engineRunning) {
        StartEngine();
    } else {
        fuelInput = 0.0f;
        engineRunning = false;
    }
}

void TorvaCarControllerV::KillEngine() {
    // A start under way would otherwise switch the engine back on a moment later.
    StopCoroutine("StartEngineDelayed");
    // The stopped coroutine can no longer clear this flag itself, and StartEngine would refuse
    // each later request while it stayed set.
    engineStarting = false;
    fuelInput = 0.0f;
    engineRunning = false;
}

void TorvaCarControllerV::StartEngine() {
    if (engineRunning || engineStarting) return;
    StartCoroutine("StartEngineDelayed", StartEngineDelayed());
}

void TorvaCarControllerV::StartEngine(bool instantStart) {
    if (instantStart) {
        fuelInput = 1.0f;
        engineRunning = true;
    } else if (!engineStarting) {
        // engineRunning is not tested here because the coroutine returns at once when the engine
        // already runs.
        StartCoroutine("StartEngineDelayed", StartEngineDelayed());
    }
}

void TorvaCarControllerV::SetEngine(bool state) {
    if (state) StartEngine();
    else KillEngine();
}

engine::Coroutine TorvaCarControllerV::StartEngineDelayed() {
    if (engineRunning || engineStarting) co_return;
    // Raised before the wait so that further start requests during that second are ignored.
    engineStarting = true;
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    engineStartSound = NewAudioSource(settings ? settings->audioMixer : nullptr, gameObject(), engineSoundPosition,
                                      "Engine Start AudioSource", 1.0f, 10.0f, 1.0f, engineStartClip, false, true,
                                      true);
    co_await engine::WaitForSeconds{1.0f};
    // These three assignments have no wait between them, so InputStep cannot see a running engine
    // with fuelInput still at zero and shut it down.
    engineRunning = true;
    engineStarting = false;
    fuelInput = 1.0f;
}

void TorvaCarControllerV::SetBehavior(TorvaCarSettings::BehaviorType* behaviorType) {
    ActiveBehavior = behaviorType;
    TorvaCarControllerCore::SetBehavior(this, behaviorType);
}

void TorvaCarControllerV::ReCreateEngineTorqueCurve() {
    // Three keys shape the curve: half torque at the lowest rpm, full torque at the peak, two
    // thirds at the highest. A maxEngineTorque of 300 gives 150, 300 and 200.
    engineTorqueCurve = engine::AnimationCurve{{minEngineRPM, maxEngineTorque * 0.5f},
                                               {maxEngineTorqueAtRPM, maxEngineTorque},
                                               {maxEngineRPM, maxEngineTorque / 1.5f}};
    // Recording the source values stops FixedUpdate from rebuilding the curve again on the next
    // step.
    oldEngineTorque = maxEngineTorque;
    oldMaxTorqueAtRPM = maxEngineTorqueAtRPM;
    oldMinEngineRPM = minEngineRPM;
    oldMaxEngineRPM = maxEngineRPM;
}

void TorvaCarControllerV::PreviewSmokeParticle(bool state) {
    canControl = state;
    permanentGas = state;
    // A kinematic body does not react to forces, so the car stays in place while the gas is held.
    if (engine::Rigidbody* body = rigid()) body->isKinematic = state;
}

void TorvaCarControllerV::RevLimiter() {
    // Two thresholds keep the cut from flickering. With a maximum of 7000 rpm the gas is cut at
    // 7000 and comes back below 6825; in between, cutGas keeps its value.
    if (useRevLimiter && engineRPM >= maxEngineRPM) cutGas = true;
    else if (engineRPM < maxEngineRPM * 0.975f) cutGas = false;
}

// ---- frame step ----------------------------------------------------------------------------------

void TorvaCarControllerV::Update() {
    if (!TorvaCarSettings::Instance()) return;  // reported once; the car stays still
    float dt = engine::Time::deltaTime();
    // Has to run before AutomaticReverse. When a shift into reverse has just ended, throttleInput
    // still holds the zero from the shift, and reading that would shift straight back to first
    // gear.
    InputStep();
    AutomaticReverse();
    WindAndBrakeSounds();
    ResetCar();
    if (useDamage) {
        damage.UpdateRepair();
        damage.UpdateDamage();
    }
    SteeringWheelModel();
    indicatorTimer += dt;
    // A launch meter from 0 to 1: full throttle fills it in one second, half throttle in two, and
    // a lifted pedal drains it in one. Clutch starts closing for a launch once it reaches 0.25.
    if (throttleInput >= 0.1f) launched += throttleInput * dt;
    else launched -= dt;
    launched = Mathf::Clamp01(launched);
    DriftDetection();
}

void TorvaCarControllerV::InputStep() {
    float dt = engine::Time::deltaTime();
    // Works on a copy, so the cleaning below leaves the writer's data alone. Without a source the
    // default inputs apply.
    TorvaCarInputs r = inputs ? *inputs : TorvaCarInputs{};
    // Whatever the writer sent (a remote stream included), nothing that is not a number gets on.
    r.throttleInput = Finite(r.throttleInput);
    r.brakeInput = Finite(r.brakeInput);
    r.steerInput = Finite(r.steerInput);
    r.clutchInput = Finite(r.clutchInput);
    r.handbrakeInput = Finite(r.handbrakeInput);
    r.boostInput = Finite(r.boostInput);

    // With an external controller neither branch runs: its own values stay in the fields and only
    // pass the checks further down.
    if (canControl && !externalController) {
        if (!automaticGear || semiAutomaticGear) {
            throttleInput = (changingGear || cutGas) ? 0.0f : r.throttleInput;
            brakeInput = Mathf::Clamp01(r.brakeInput);
        } else {
            // In automatic mode the pedals swap roles unless direction is 1. In reverse, a raw
            // brake of 1 becomes throttleInput 1 and drives the car backwards, while the raw
            // throttle brakes it.
            throttleInput =
                (changingGear || cutGas) ? 0.0f : Mathf::Clamp01(direction == 1 ? r.throttleInput : r.brakeInput);
            brakeInput = cutGas ? 0.0f : Mathf::Clamp01(direction == 1 ? r.brakeInput : r.throttleInput);
        }
        float target = r.steerInput + Finite(counterSteerInput);
        if (useSteeringSensitivity) {
            // The narrower the current lock, the faster steerInput may move. At 10 of 40 degrees
            // the ratio is 0.25 and the rate 8.75, against 5 at full lock. A zero reference counts
            // as full lock.
            float ratio = orgSteerAngle != 0.0f ? Mathf::Clamp01(steerAngle / orgSteerAngle) : 1.0f;
            float step = dt * steeringSensitivityFactor * Mathf::Lerp(10.0f, 5.0f, ratio);
            steerInput = Mathf::MoveTowards(Finite(steerInput), target, step);
        } else {
            steerInput = target;
        }
        SteeringAssistance();
        handbrakeInput = r.handbrakeInput;
        boostInput = r.boostInput;
        // With the automatic clutch on, clutchInput belongs to Clutch and must not be overwritten
        // here. Otherwise neutral holds it fully open.
        if (!useAutomaticClutch()) clutchInput = NGear ? 1.0f : r.clutchInput;
    } else if (!canControl && !externalController) {
        // A car nobody controls stands on its handbrake. Fuel is left untouched, so its engine may
        // keep running.
        throttleInput = 0.0f;
        brakeInput = 0.0f;
        steerInput = 0.0f;
        handbrakeInput = 1.0f;
        boostInput = 0.0f;
    }

    // A second pass is needed because an external controller, the steering assistance or other
    // code may have written these fields directly.
    throttleInput = Finite(throttleInput);
    brakeInput = Finite(brakeInput);
    steerInput = Finite(steerInput);
    handbrakeInput = Finite(handbrakeInput);
    boostInput = Finite(boostInput);
    clutchInput = Mathf::Clamp01(Finite(clutchInput));
    fuelInput = Finite(fuelInput);

    // fuelInput acts as the ignition: whatever starts the engine must also raise it above zero.
    if (fuelInput <= 0.0f) {
        throttleInput = 0.0f;
        engineRunning = false;
    }
    if (changingGear || cutGas) throttleInput = 0.0f;
    // Comes after the throttle has been zeroed for shifts and gas cuts, so these end the boost
    // too. Boost needs a NoS of at least 5 and three quarters throttle.
    if (!(useNOS && NoS >= 5.0f && throttleInput >= 0.75f)) boostInput = 0.0f;
    brakeInput = Mathf::Clamp01(brakeInput);
    throttleInput = Mathf::Clamp01(throttleInput);
    boostInput = Mathf::Clamp01(boostInput);
    handbrakeInput = Mathf::Clamp01(handbrakeInput);
    steerInput = Mathf::Clamp(steerInput, -1.0f, 1.0f);
}

void TorvaCarControllerV::AutomaticReverse() {
    // During a shift throttleInput is forced to zero, which the test for leaving reverse would
    // take for a released pedal.
    if (!automaticGear || semiAutomaticGear || changingGear) return;
    float forward = ForwardSpeed();
    // In reverse, throttleInput comes from the brake pedal, so the second test fires when that
    // pedal is let go and the car has slowed to under 1 m/s backwards.
    if (brakeInput > 0.9f && forward < 1.0f && canGoReverseNow && direction != -1) ChangeGear(-1);
    else if (throttleInput < 0.1f && forward > -1.0f && direction == -1) ChangeGear(0);
}

void TorvaCarControllerV::ResetCar() {
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    engine::Rigidbody* body = rigid();
    if (!settings || !body) return;
    float roll = transform()->eulerAngles().z;
    // Euler angles run from 0 to 360, so a roll between 60 and 300 means tipped more than 60
    // degrees to either side. Kinematic bodies are left alone.
    if (speed < 5.0f && !body->isKinematic && settings->autoReset && roll > 60.0f && roll < 300.0f) {
        resetTime += engine::Time::deltaTime();
        if (resetTime > 3.0f) {
            // Only the heading survives: the car is lifted by 3 units with pitch and roll set to
            // zero, so it drops back onto its wheels.
            float yaw = transform()->eulerAngles().y;
            transform()->SetPositionAndRotation(transform()->position() + Vector3(0.0f, 3.0f, 0.0f),
                                                Quaternion::Euler(0.0f, yaw, 0.0f));
            resetTime = 0.0f;
        }
    }
}

void TorvaCarControllerV::SteeringWheelModel() {
    engine::Transform* wheel = SteeringWheel.get();
    if (!wheel) return;
    // The rest pose is taken once: a model whose rest rotation reads as zero angles would
    // otherwise be taken again with the steering already turned.
    if (!steeringWheelCaptured_) {
        orgSteeringWheelRot = wheel->localRotation();
        steeringWheelCaptured_ = true;
    }
    // With steerInput 0.5, a lock of 40 degrees and a multiplier of 3, the model turns by -60
    // degrees.
    float turn = steerInput * steerAngle * -steeringWheelAngleMultiplier;
    Vector3 axis = steeringWheelRotateAround == SteeringWheelRotateAround::XAxis   ? Vector3::right()
                   : steeringWheelRotateAround == SteeringWheelRotateAround::YAxis ? Vector3::up()
                                                                                   : Vector3::forward();
    // Built from the rest pose each frame, so turns do not add up. Multiplying on the right turns
    // the model about its own axis.
    wheel->set_localRotation(orgSteeringWheelRot * Quaternion::AngleAxis(turn, axis));
}

void TorvaCarControllerV::DriftDetection() {
    float rl = RearLeftWheelCollider ? RearLeftWheelCollider->wheelSlipAmountSideways : 0.0f;
    float rr = RearRightWheelCollider ? RearRightWheelCollider->wheelSlipAmountSideways : 0.0f;
    // Slip is signed, so opposite slips cancel out. A missing rear wheel counts as zero and halves
    // the mean.
    float s = (rl + rr) / 2.0f;
    bool reports = ReportsDrift();
    if (Mathf::Abs(s) > 0.25f) {
        driftingNow = true;
        if (reports) manager->StartDrfit();
    } else {
        driftingNow = false;
        if (reports) manager->StopDrift();
    }
    // Keeps the sign of the slip: a mean of 0.4 gives 0.3 above 10 km/h. At lower speed the angle
    // is zero even while driftingNow is true.
    driftAngle = (driftingNow && speed > 10.0f) ? s * 0.75f : 0.0f;
    if (reports) {
        manager->isDriftingTemp = driftingNow;
        manager->speed = speed;
    }
}

// ---- physics step --------------------------------------------------------------------------------

void TorvaCarControllerV::FixedUpdate() {
    if (!TorvaCarSettings::Instance()) return;  // reported once; the car stays still
    engine::Rigidbody* body = rigid();

    // autoGenerateEngineRPMCurve governs only the torque comparison; a change in one of the three
    // rpm values rebuilds the curve either way.
    if ((autoGenerateEngineRPMCurve && maxEngineTorque != oldEngineTorque) ||
        maxEngineTorqueAtRPM != oldMaxTorqueAtRPM || minEngineRPM != oldMinEngineRPM ||
        maxEngineRPM != oldMaxEngineRPM)
        ReCreateEngineTorqueCurve();

    // Must come before the clamp below, whose upper limit would be -1 with an empty table.
    if (gears.empty()) {
        engine::Log::Info("Gear can not be 0! Recreating gears...");
        InitGears();
    }
    // The gear and direction may come from a remote stream: keep them inside the table.
    currentGear = Mathf::Clamp(currentGear, 0, static_cast<int>(gears.size()) - 1);
    // Zero is a valid direction and stands for neutral; anything outside -1 to 1 falls back to
    // forward.
    if (direction < -1 || direction > 1) direction = 1;

    // Recounted each step because canPower can change at run time. EngineStep, WheelsStep and
    // Clutch divide by this count, so it has to be ready before them.
    poweredWheels = 0;
    for (const auto& w : allWheelColliders())
        if (w && w->canPower) ++poweredWheels;

    // Goes first because WheelsStep needs its fresh steerAngle and engineRPM. Clutch runs later,
    // so the torque of this step still uses the clutch position of the previous one.
    EngineStep();
    EngineSounds();
    WheelsStep();
    if (canControl) {
        Gearbox();
        Clutch();
    }
    AntiRollBars();

    // One wheel on the ground is enough to count as grounded.
    isGrounded = false;
    for (const auto& w : allWheelColliders())
        if (w && w->wheelCollider() && w->wheelCollider()->isGrounded()) isGrounded = true;

    RevLimiter();
    Turbo();
    NOS();
    if (useFuelConsumption) Fuel();
    if (useEngineHeat) EngineHeat();
    if (steeringHelper) SteerHelper();
    if (tractionHelper) TractionHelper();
    if (angularDragHelper) AngularDragHelper();
    if (ESP) {
        engine::WheelCollider* fl = FrontLeftWheelCollider ? FrontLeftWheelCollider->wheelCollider() : nullptr;
        ESPCheck(fl ? fl->steerAngle : 0.0f);
    }

    if (!body) return;
    if (ActiveBehavior && ActiveBehavior->applyRelativeTorque && isGrounded) {
        // The turning aid fades with speed: the factor is 1.5 at rest, 1.0 at 100 km/h and 0.5
        // from 200 km/h on. direction flips it in reverse and cancels it in neutral.
        float yaw = steerInput * throttleInput * static_cast<float>(direction) * (1.5f - Mathf::Clamp01(speed / 200.0f));
        body->AddRelativeTorque(Vector3::up() * yaw, engine::ForceMode::Acceleration);
    }
    // Without a COM transform the body keeps its own centre of mass, and the car's origin only
    // serves as the point where the down force acts.
    Vector3 comWorld = COM ? COM->position() : transform()->position();
    if (COM) body->set_centerOfMass(transform()->InverseTransformPoint(comWorld));
    // The lower bound removes the down force when rolling backwards, where a negative speed would
    // lift the car.
    float forward = Mathf::Clamp(ForwardSpeed(), 0.0f, 300.0f);
    body->AddForceAtPosition(-transform()->up() * (downForce * forward), comWorld);
}

void TorvaCarControllerV::EngineStep() {
    float dt = engine::Time::fixedDeltaTime();
    engine::Rigidbody* body = rigid();
    // Converts metres per second to km/h, the unit that the steering and gear speeds are compared
    // in.
    speed = body ? body->velocity().magnitude() * 3.6f : 0.0f;

    switch (steeringType) {
        case SteeringType::Constant:
            steerAngle = orgSteerAngle;
            break;
        case SteeringType::Simple:
            // Narrows the lock linearly: from 40 to 10 degrees at 100 km/h gives 25 at 50 km/h. A
            // zero reference speed selects the high-speed angle at once and avoids a division by
            // zero.
            steerAngle = Mathf::Lerp(orgSteerAngle, highspeedsteerAngle,
                                     highspeedsteerAngleAtspeed != 0.0f ? Mathf::Clamp01(speed / highspeedsteerAngleAtspeed)
                                                                        : 1.0f);
            break;
        case SteeringType::Curve:
            steerAngle = steerAngleCurve ? steerAngleCurve->Evaluate(speed) : orgSteerAngle;
            break;
    }

    float w = 0.0f;
    for (const auto& wheel : allWheelColliders())
        if (wheel && wheel->canPower && wheel->wheelCollider()) w += Mathf::Abs(wheel->wheelCollider()->rpm());
    w /= static_cast<float>(Mathf::Max(poweredWheels, 1));

    const Gear* gear = CurrentGearEntry();
    float ratio = gear ? gear->maxRatio : 0.0f;
    // An open clutch lets the throttle rev the engine freely; a closed one ties it to the wheels.
    // Closed, with idle 800, mean wheel speed 500, final ratio 3 and gear ratio 2, the target is
    // 3800. The extra 500 rpm lets the engine reach the limiter's threshold, and zero fuel pulls
    // the target to zero.
    float target = fuelInput * (minEngineRPM + (maxEngineRPM + 500.0f - minEngineRPM) *
                                                   Mathf::Clamp01(clutchInput * throttleInput) +
                                (1.0f - clutchInput) * finalRatio * w * ratio);
    float rpmShare = maxEngineRPM != 0.0f ? Mathf::Clamp01(engineRPM / maxEngineRPM) : 1.0f;
    float smoothTime = engineInertia * (1.0f + clutchInput / 5.0f) *
                       Mathf::Lerp(1.0f, Mathf::Clamp(clutchInput, 0.75f, 1.0f), rpmShare) * 0.75f;
    float velocity = 0.0f;
    engineRPMRaw = Mathf::SmoothDamp(engineRPMRaw, target, velocity, smoothTime, dt);
    engineRPMRaw = Mathf::Clamp(Finite(engineRPMRaw), 0.0f, maxEngineRPM + 500.0f);
    // A second smoothing stage. At a step of 0.02 s engineRPM closes half of the gap to the raw
    // value with the clutch closed, but only an eighth with it open.
    engineRPM += (engineRPMRaw - engineRPM) * Mathf::Clamp01(dt * Mathf::Clamp(1.0f - clutchInput, 0.25f, 1.0f) * 25.0f);
    engineRPM = Finite(engineRPM);

    ReversePermission();
}

void TorvaCarControllerV::ReversePermission() {
    // Outside auto reverse the driver has to ease off the brake below 5 km/h first. Braking from
    // forward motion withdraws the permission, so holding the pedal to a standstill does not run
    // on into reverse.
    if (autoReverse()) canGoReverseNow = true;
    else if (brakeInput < 0.5f && speed < 5.0f) canGoReverseNow = true;
    else if (brakeInput > 0.0f && ForwardSpeed() > 1.0f) canGoReverseNow = false;
}

void TorvaCarControllerV::WheelsStep() {
    const Gear* gear = CurrentGearEntry();
    float ratio = gear ? gear->maxRatio : 0.0f;
    float curve = engineTorqueCurve.Evaluate(engineRPM);
    // The total torque is shared among the powered wheels; the minimum of 1 prevents a division by
    // zero.
    float share = static_cast<float>(Mathf::Max(poweredWheels, 1));
    for (const auto& ref : allWheelColliders()) {
        Wheel* w = ref.get();
        if (!w) continue;
        // With full throttle, closed clutch, final ratio 3.5, curve value 300, gear ratio 2 and
        // two powered wheels, each gets 1050 at a multiplier of 1. Full boost doubles that, and
        // neutral makes it zero.
        if (w->canPower)
            w->ApplyMotorTorque(throttleInput * w->powerMultiplier * static_cast<float>(direction) *
                                (1.0f - clutchInput) * (1.0f + boostInput) * finalRatio * curve * ratio / share);
        if (w->canSteer) w->ApplySteering(steerInput * w->steeringMultiplier, steerAngle);
        // Above half travel the handbrake takes precedence and the foot brake is not applied in
        // that step.
        if (handbrakeInput > 0.5f) {
            if (w->canHandbrake) w->ApplyBrakeTorque(brakeTorque * handbrakeInput * w->handbrakeMultiplier);
        } else if (brakeInput >= 0.05f) {
            if (w->canBrake) w->ApplyBrakeTorque(brakeInput * brakeTorque * w->brakingMultiplier);
        } else if (!ESPAct) {
            // Releases the brakes only while ESPAct is off; otherwise the brake torque on the
            // wheel is left as it stands.
            w->ApplyBrakeTorque(0.0f);
        }
        // Clears what a wheel may still hold from before its ability was switched off, since the
        // branches above skip it.
        if (!w->canPower) w->ApplyMotorTorque(0.0f);
        if (!w->canBrake) w->ApplyBrakeTorque(0.0f);
        if (!w->canSteer) w->ApplySteering(0.0f, 0.0f);
    }
}

void TorvaCarControllerV::AntiRollBars() {
    engine::Rigidbody* body = rigid();
    if (!body) return;
    struct Side {
        Wheel* wheel = nullptr;
        engine::WheelCollider* collider = nullptr;
        bool grounded = false;
        float travel = 1.0f;
        bool usable = false;
    };
    // Reads how far a wheel has dropped: 0 is fully compressed and 1 fully extended, which also
    // stands for a wheel in the air. A contact 0.5 below the collider, with radius 0.35 and
    // suspension distance 0.3, gives 0.5.
    auto read = [](Wheel* w) {
        Side s;
        s.wheel = w;
        s.collider = w ? w->wheelCollider() : nullptr;
        if (!s.collider) return s;
        s.usable = w->isActiveAndEnabled() && s.collider->isActiveAndEnabled();
        engine::WheelHit hit;
        s.grounded = s.collider->GetGroundHit(hit);
        if (s.grounded) {
            float h = s.collider->transform()->InverseTransformPoint(hit.point).y;
            float d = s.collider->suspensionDistance;
            // A wheel without travel has no bar to speak of.
            s.travel = d > 0.0f ? (-h - s.collider->radius) / d : 1.0f;
        }
        return s;
    };
    Side fl = read(FrontLeftWheelCollider.get()), fr = read(FrontRightWheelCollider.get());
    Side rl = read(RearLeftWheelCollider.get()), rr = read(RearRightWheelCollider.get());
    auto bar = [&](const Side& a, const Side& b, float stiffness) {
        if (!a.usable || !b.usable) return;
        // With travels 0.3 and 0.8 and stiffness 1000, f is -500: the body is pushed up by 500 at
        // the compressed wheel and down by 500 at the other, which levels it. A wheel off the
        // ground gets no force.
        float f = (a.travel - b.travel) * stiffness;
        if (a.grounded)
            body->AddForceAtPosition(a.collider->transform()->up() * -f, a.collider->transform()->position());
        if (b.grounded)
            body->AddForceAtPosition(b.collider->transform()->up() * f, b.collider->transform()->position());
    };
    bar(fl, fr, antiRollFrontHorizontal);
    bar(rl, rr, antiRollRearHorizontal);
    // These two link front and rear on the same side and so resist pitching, where the pairs above
    // resist roll.
    bar(fl, rl, antiRollVertical);
    bar(fr, rr, antiRollVertical);
}

// ---- gearbox and clutch ----------------------------------------------------------------------------

void TorvaCarControllerV::InitGears() {
    if (totalGears < 1) {
        // The flag limits the error to one log entry per car.
        if (!loggedEmptyGears_) {
            loggedEmptyGears_ = true;
            engine::Log::Error("[TorvaCarControllerV] : " + name() + " has " + std::to_string(totalGears) +
                               " gears; using one");
        }
        totalGears = 1;
    }
    // Row n - 1 holds the ratios for a car with n gears, lowest gear first.
    static const std::vector<std::vector<float>> kRatios = {
        {1.0f},
        {2.0f, 1.0f},
        {2.0f, 1.5f, 1.0f},
        {2.86f, 1.62f, 1.0f, 0.72f},
        {4.23f, 2.52f, 1.66f, 1.22f, 1.0f},
        {4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f},
        {4.5f, 2.5f, 1.66f, 1.23f, 1.0f, 0.9f, 0.8f},
        {4.6f, 2.5f, 1.86f, 1.43f, 1.23f, 1.05f, 0.9f, 0.72f},
    };
    int n = totalGears;
    if (n > 8)
        engine::Log::Warning("[TorvaCarControllerV] : " + name() + " has " + std::to_string(n) +
                             " gears; only 1 to 8 have ratios, so this car has no drive");
    gears.assign(static_cast<size_t>(n), Gear{});
    for (int i = 0; i < n; ++i) {
        float ratio = n <= 8 ? kRatios[static_cast<size_t>(n - 1)][static_cast<size_t>(i)] : 0.0f;
        // Top speeds are spread evenly. With maxspeed 240, six gears and a threshold of 0.75, the
        // first gear tops out at 40 and shifts at 30, the third at 120 and 90. Fractions are cut
        // off by the casts.
        float top = maxspeed / static_cast<float>(n) * static_cast<float>(i + 1);
        float next = Mathf::Clamp01(static_cast<float>(i + 1) / static_cast<float>(n)) * maxspeed *
                     Mathf::Clamp01(gearShiftingThreshold);
        gears[static_cast<size_t>(i)].SetGear(ratio, static_cast<int>(top), static_cast<int>(next));
    }
}

void TorvaCarControllerV::GearShiftUp() {
    int n = static_cast<int>(gears.size());
    // Shifting up from reverse leads to first gear, which has index 0.
    if (currentGear < n - 1 && !changingGear) ChangeGear(direction == -1 ? 0 : currentGear + 1);
}

// From index 0 this asks for -1, which ChangeGear accepts as reverse.
void TorvaCarControllerV::GearShiftDown() { ChangeGear(currentGear - 1); }

void TorvaCarControllerV::GearShiftTo(int gear) {
    if (gear >= -1 && gear < static_cast<int>(gears.size()) && gear != currentGear) ChangeGear(gear);
}

// This and the three handlers below take driver input, so they are ignored while the car is
// uncontrolled or driven externally.
void TorvaCarControllerV::ShiftGearUp() {
    if (canControl && !externalController) GearShiftUp();
}
void TorvaCarControllerV::ShiftGearDown() {
    if (canControl && !externalController) GearShiftDown();
}
void TorvaCarControllerV::QVR_InputManager_OnGearShiftUp() {
    if (canControl && !externalController) GearShiftUp();
}
void TorvaCarControllerV::QVR_InputManager_OnNGear(bool state) {
    if (canControl && !externalController) NGear = state;
}

void TorvaCarControllerV::ChangeGear(int gear) {
    // Callers outside the gearbox may ask for anything; a gear outside the table is refused.
    if (gear < -1 || gear >= static_cast<int>(gears.size())) {
        engine::Log::Warning("[TorvaCarControllerV] : no gear " + std::to_string(gear));
        return;
    }
    // The new gear takes effect only after the shift delay, so currentGear and direction still
    // show the old state when this returns.
    StartCoroutine(ChangeGearRoutine(gear));
}

engine::Coroutine TorvaCarControllerV::ChangeGearRoutine(int gear) {
    // Cuts the throttle in InputStep and holds off further automatic shifts until the routine
    // ends.
    changingGear = true;
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    if (settings && settings->useTelemetry) engine::Log::Info("Shifted to: " + std::to_string(gear));
    if (settings && !settings->gearShiftingClips.empty()) {
        const auto& clips = settings->gearShiftingClips;
        auto clip = clips[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(clips.size())))];
        gearShiftingSound = NewAudioSource(settings->audioMixer, gameObject(), gearSoundPosition,
                                           "Gear Shifting AudioSource", 1.0f, 5.0f,
                                           settings->maxGearShiftingSoundVolume, clip, false, true, true);
    }
    co_await engine::WaitForSeconds{gearShiftingDelay};
    // Reverse has no table entry of its own: it uses index 0 with its ratio, and direction -1
    // tells it from first gear. Neutral is read after the delay, so its latest state counts.
    currentGear = gear == -1 ? 0 : gear;
    direction = NGear ? 0 : (gear == -1 ? -1 : 1);
    changingGear = false;
}

void TorvaCarControllerV::Gearbox() {
    if (automaticGear && !gears.empty()) {
        int n = static_cast<int>(gears.size());
        // Both road speed and rpm must agree before a shift. With shift speeds of 30 and 60 in the
        // first two gears, second gear shifts up from 60 and down only below 30.
        if (currentGear < n - 1 && !changingGear && direction == 1 &&
            speed >= static_cast<float>(gears[static_cast<size_t>(currentGear)].targetSpeedForNextGear) &&
            engineRPM >= gearShiftUpRPM)
            ChangeGear(currentGear + 1);
        if (currentGear > 0 && !changingGear && direction != -1 &&
            speed < static_cast<float>(gears[static_cast<size_t>(currentGear - 1)].targetSpeedForNextGear) &&
            engineRPM <= gearShiftDownRPM)
            ChangeGear(currentGear - 1);
    }
    ReversingSound();
}

void TorvaCarControllerV::Clutch() {
    // Without the automatic clutch, clutchInput stays as InputStep or an external controller set
    // it.
    if (!useAutomaticClutch() || gears.empty()) return;
    float w = 0.0f;
    for (const auto& wheel : allWheelColliders())
        if (wheel && wheel->canPower && wheel->wheelCollider()) w += Mathf::Abs(wheel->wheelCollider()->rpm());

    float target;
    if (currentGear != 0) {
        // Above first gear the clutch opens only for the length of a shift.
        target = changingGear ? 1.0f : 0.0f;
    } else if (launched >= 0.25f) {
        float mean = w / static_cast<float>(Mathf::Max(poweredWheels, 1));
        float reference = static_cast<float>(gears[0].targetSpeedForNextGear);
        // A first gear with no shift speed (a tiny top speed) counts as reached once the wheels turn.
        float r = reference > 0.0f ? Mathf::Clamp01(mean / reference) : (mean > 0.0f ? 1.0f : 0.0f);
        // 1 is open and 0 closed. With clutchInertia 0.25, full throttle and r at 0.5 the target
        // is 0.125; without throttle it is 1, which keeps the engine from being dragged down.
        target = Mathf::Lerp(1.0f, Mathf::Lerp(clutchInertia, 0.0f, r), Mathf::Min(Mathf::Abs(throttleInput), 1.0f));
    } else {
        // Nearly still, the clutch stays open; it closes as the car rolls.
        target = speed > 0.0f ? 1.0f / speed : 1.0f;
    }

    float t = Mathf::Clamp01(engine::Time::fixedDeltaTime() * 20.0f);
    float value = clutchInput;
    // A gas cut or handbrake opens the clutch at once, without blending. Otherwise it moves 40
    // percent of the way per step at 0.02 s.
    if (cutGas || handbrakeInput >= 0.1f) value = 1.0f;
    else value = value + (Mathf::Min(target, 1e6f) - value) * t;
    if (NGear) value = 1.0f;
    clutchInput = Mathf::Clamp01(Finite(value));
}
