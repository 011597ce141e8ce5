#pragma once
// The component that makes one car drive. It sits on the car's root next to the car body and,
// below it, one TorvaCarControllerWheelCollider per wheel. Every frame it samples the latest
// TorvaCarInputs into its own input fields, detects drifting (reporting it to the drift
// manager for the player's own car), moves the steering-wheel model and sets a flipped car
// upright; every physics step it turns the inputs into engine speed, wheel torques, brakes and
// steering, and runs the gearbox, clutch, anti-roll bars, rev limiter and downforce.
//
// The rest of the game reads and writes its public fields directly (the player-car wrapper,
// the dashboard, cameras, AI drivers, the network stream).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerCore.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerWheelCollider.h"
#include "game/TorvaCarController/Scripts/TorvaCarDamage.h"
#include "game/TorvaCarController/Scripts/TorvaCarInputs.h"
#include "game/TorvaCarController/Scripts/TorvaCarSettings.h"
#include "game/TorvaCarController/Scripts/TorvaFields.h"
#include "game/TorvaCarController/Scripts/TorvaSharedCurve.h"

namespace engine {
class Collision;
}
namespace XQ::VehicleController {
class CarController;
}
class DriftManager;
class TorvaCarTruckTrailer;

class TorvaCarControllerV : public TorvaCarControllerCore {
    ENGINE_COMPONENT(TorvaCarControllerV)
public:
    // ---- nested types ----
    // One forward gear.
    struct Gear {
        float maxRatio = 0.0f;
        int maxSpeed = 0;                // km/h
        int targetSpeedForNextGear = 0;  // km/h
        void SetGear(float ratio, int speed, int targetSpeed) {
            maxRatio = ratio;
            maxSpeed = speed;
            targetSpeedForNextGear = targetSpeed;
        }
        ENGINE_FIELDS(maxRatio, maxSpeed, targetSpeedForNextGear)
    };
    // Wheel sub-stepping of the physics engine for this car.
    struct ConfigureVehicleSubsteps {
        float speedThreshold = 10.0f;
        int stepsBelowThreshold = 5;
        int stepsAboveThreshold = 5;
        ENGINE_FIELDS(speedThreshold, stepsBelowThreshold, stepsAboveThreshold)
    };
    enum class SteeringWheelRotateAround { XAxis = 0, YAxis = 1, ZAxis = 2 };
    enum class WheelType { FWD = 0, RWD = 1, AWD = 2, BIASED = 3 };
    using SteeringType = TorvaCarSettings::BehaviorType::SteeringType;
    enum class AudioType { OneSource = 0, TwoSource = 1, ThreeSource = 2, Off = 3 };
    enum class IndicatorsOn { Off = 0, Right = 1, Left = 2, All = 3 };
    using onQVRPlayerSpawned = engine::Event<TorvaCarControllerV*>;
    using onQVRPlayerDestroyed = engine::Event<TorvaCarControllerV*>;
    using onQVRPlayerCollision = engine::Event<TorvaCarControllerV*, const engine::Collision&>;

    TorvaCarControllerV();
    ~TorvaCarControllerV() override;

    // ---- state and tuning ----
    bool canControl = true;
    bool isGrounded = false;
    bool overrideBehavior = false;
    // The local player's own car; the player-car wrapper clears it for remote and bot cars.
    bool IsLocal = true;
    engine::Ref<DriftManager> manager;
    engine::Ref<engine::Transform> FrontLeftWheelTransform;
    engine::Ref<engine::Transform> FrontRightWheelTransform;
    engine::Ref<engine::Transform> RearLeftWheelTransform;
    engine::Ref<engine::Transform> RearRightWheelTransform;
    std::vector<engine::Ref<engine::Transform>> ExtraRearWheelsTransform;
    engine::Ref<TorvaCarControllerWheelCollider> FrontLeftWheelCollider;
    engine::Ref<TorvaCarControllerWheelCollider> FrontRightWheelCollider;
    engine::Ref<TorvaCarControllerWheelCollider> RearLeftWheelCollider;
    engine::Ref<TorvaCarControllerWheelCollider> RearRightWheelCollider;
    std::vector<engine::Ref<TorvaCarControllerWheelCollider>> ExtraRearWheelsCollider;
    std::vector<engine::Ref<TorvaCarControllerWheelCollider>> _allWheelColliders;
    bool hasExtraWheels = false;
    bool overrideWheels = false;
    bool overrideAllWheels = false;
    int poweredWheels = 0;
    ConfigureVehicleSubsteps configureVehicleSubsteps;
    engine::Ref<engine::Transform> SteeringWheel;
    engine::Quaternion orgSteeringWheelRot{0.0f, 0.0f, 0.0f, 0.0f};
    SteeringWheelRotateAround steeringWheelRotateAround = SteeringWheelRotateAround::XAxis;
    float steeringWheelAngleMultiplier = 11.0f;
    WheelType wheelTypeChoise = WheelType::RWD;
    bool externalController = false;
    SteeringType steeringType = SteeringType::Curve;
    TorvaSharedCurve steerAngleCurve;
    float steerAngle = 40.0f;
    float highspeedsteerAngle = 5.0f;
    float highspeedsteerAngleAtspeed = 120.0f;
    float antiRollFrontHorizontal = 1000.0f;
    float antiRollRearHorizontal = 1000.0f;
    float antiRollVertical = 0.0f;
    engine::Ref<engine::Rigidbody> _rigid;
    engine::Ref<engine::Transform> COM;
    float brakeTorque = 2000.0f;
    float downForce = 25.0f;
    float speed = 0.0f;  // km/h
    float maxspeed = 240.0f;
    float resetTime = 0.0f;
    engine::AnimationCurve engineTorqueCurve;
    bool autoGenerateEngineRPMCurve = true;
    float maxEngineTorque = 300.0f;
    float maxEngineTorqueAtRPM = 5500.0f;
    float minEngineRPM = 1000.0f;
    float maxEngineRPM = 7000.0f;
    float engineRPM = 0.0f;
    float engineRPMRaw = 0.0f;
    float engineInertia = 0.15f;
    bool useRevLimiter = true;
    bool useExhaustFlame = true;
    bool engineRunning = false;
    bool engineStarting = false;
    float oldEngineTorque = 0.0f;
    float oldMaxTorqueAtRPM = 0.0f;
    float oldMinEngineRPM = 0.0f;
    float oldMaxEngineRPM = 0.0f;
    bool useSteeringLimiter = true;
    bool useCounterSteering = true;
    bool useSteeringSensitivity = true;
    float counterSteeringFactor = 0.5f;
    float steeringSensitivityFactor = 1.0f;
    float orgSteerAngle = 0.0f;
    float oldSteeringInput = 0.0f;
    float steeringDifference = 0.0f;
    bool useFuelConsumption = false;
    float fuelTankCapacity = 62.0f;
    float fuelTank = 62.0f;
    float fuelConsumptionRate = 0.1f;
    bool useEngineHeat = false;
    float engineHeat = 15.0f;
    float engineCoolingWaterThreshold = 90.0f;
    float engineHeatRate = 1.0f;
    float engineCoolRate = 1.0f;
    std::vector<Gear> gears;
    int totalGears = 6;
    int currentGear = 0;
    bool NGear = false;
    float finalRatio = 3.23f;
    float gearShiftingDelay = 0.35f;
    float gearShiftingThreshold = 0.75f;
    float clutchInertia = 0.25f;
    float gearShiftUpRPM = 6500.0f;
    float gearShiftDownRPM = 3500.0f;
    bool changingGear = false;
    int direction = 1;  // 1 forward, -1 reverse, 0 neutral
    bool canGoReverseNow = false;
    float launched = 0.0f;
    bool automaticGear = false;
    bool semiAutomaticGear = false;
    AudioType audioType = AudioType::OneSource;
    bool autoCreateEngineOffSounds = true;
    engine::Ref<engine::AudioSource> engineStartSound;
    std::shared_ptr<engine::AudioClip> engineStartClip;
    engine::Ref<engine::AudioSource> engineSoundHigh;
    std::shared_ptr<engine::AudioClip> engineClipHigh;
    engine::Ref<engine::AudioSource> engineSoundMed;
    std::shared_ptr<engine::AudioClip> engineClipMed;
    engine::Ref<engine::AudioSource> engineSoundLow;
    std::shared_ptr<engine::AudioClip> engineClipLow;
    engine::Ref<engine::AudioSource> engineSoundIdle;
    std::shared_ptr<engine::AudioClip> engineClipIdle;
    engine::Ref<engine::AudioSource> gearShiftingSound;
    engine::Ref<engine::AudioSource> engineSoundHighOff;
    std::shared_ptr<engine::AudioClip> engineClipHighOff;
    engine::Ref<engine::AudioSource> engineSoundMedOff;
    std::shared_ptr<engine::AudioClip> engineClipMedOff;
    engine::Ref<engine::AudioSource> engineSoundLowOff;
    std::shared_ptr<engine::AudioClip> engineClipLowOff;
    engine::Ref<engine::AudioSource> crashSound;
    engine::Ref<engine::AudioSource> reversingSound;
    engine::Ref<engine::AudioSource> windSound;
    engine::Ref<engine::AudioSource> brakeSound;
    engine::Ref<engine::AudioSource> NOSSound;
    engine::Ref<engine::AudioSource> turboSound;
    engine::Ref<engine::AudioSource> blowSound;
    float minEngineSoundPitch = 0.75f;
    float maxEngineSoundPitch = 1.75f;
    float minEngineSoundVolume = 0.05f;
    float maxEngineSoundVolume = 0.85f;
    float idleEngineSoundVolume = 0.85f;
    engine::Vector3 engineSoundPosition{0.0f, 0.0f, 1.5f};
    engine::Vector3 gearSoundPosition{0.0f, -0.5f, 0.5f};
    engine::Vector3 turboSoundPosition{0.0f, 0.0f, 1.5f};
    engine::Vector3 exhaustSoundPosition{0.0f, -0.5f, 2.0f};
    engine::Vector3 windSoundPosition{0.0f, 0.0f, 2.0f};
    float throttleInput = 0.0f;
    float brakeInput = 0.0f;
    float steerInput = 0.0f;
    float counterSteerInput = 0.0f;
    float clutchInput = 0.0f;
    float handbrakeInput = 0.0f;
    float boostInput = 0.0f;
    float fuelInput = 0.0f;
    bool cutGas = false;
    bool permanentGas = false;
    bool lowBeamHeadLightsOn = false;
    bool highBeamHeadLightsOn = false;
    IndicatorsOn indicatorsOn = IndicatorsOn::Off;
    float indicatorTimer = 0.0f;
    TorvaCarDamage damage;
    bool useDamage = true;
    bool useCollisionParticles = true;
    bool useCollisionAudio = true;
    std::vector<engine::Ref<engine::ParticleSystem>> contactSparkeList;
    std::vector<engine::Ref<engine::ParticleSystem>> scratchSparkeList;
    int maximumContactSparkle = 5;
    engine::Ref<engine::GameObject> allContactParticles;
    float oldRotation = 0.0f;
    engine::Ref<engine::Transform> velocityDirection;
    engine::Ref<engine::Transform> steeringDirection;
    float velocityAngle = 0.0f;
    float angle = 0.0f;
    float angularVelo = 0.0f;
    bool ABS = true;
    bool TCS = true;
    bool ESP = true;
    bool steeringHelper = true;
    bool tractionHelper = true;
    bool angularDragHelper = false;
    float ABSThreshold = 0.35f;
    float TCSStrength = 0.5f;
    float ESPThreshold = 0.5f;
    float ESPStrength = 0.25f;
    float steerHelperLinearVelStrength = 0.1f;
    float steerHelperAngularVelStrength = 0.1f;
    float tractionHelperStrength = 0.1f;
    float angularDragHelperStrength = 0.1f;
    bool ABSAct = false;
    bool TCSAct = false;
    bool ESPAct = false;
    bool ESPBroken = false;
    float frontSlip = 0.0f;
    float rearSlip = 0.0f;
    bool underSteering = false;
    bool overSteering = false;
    bool driftingNow = false;
    float driftAngle = 0.0f;
    float turboBoost = 0.0f;
    float NoS = 100.0f;
    float NosMaxAmount = 100.0f;
    float NoSConsumption = 25.0f;
    float NoSRegenerateTime = 10.0f;
    bool useNOS = false;
    bool useTurbo = false;

    // Car events: spawned (never raised by the car itself), destroyed, and the local car's
    // collisions (the driving camera listens to this one while enabled).
    static inline onQVRPlayerSpawned OnQVRPlayerSpawned;
    static inline onQVRPlayerDestroyed OnQVRPlayerDestroyed;
    static inline onQVRPlayerCollision OnKVTPlayerCollision;
    // Clears the static events (every reset of the frame loop does it too).
    static void ResetStatics();

    engine::Ref<TorvaCarTruckTrailer> attachedTrailer;
    // The latest input record (the writer replaces it whole); null reads as all zero.
    std::shared_ptr<const TorvaCarInputs> inputs;
    engine::Ref<XQ::VehicleController::CarController> MyCarController;
    // The preset in force; owned by the settings asset.
    TorvaCarSettings::BehaviorType* ActiveBehavior = nullptr;

    // ---- properties ----
    // Every wheel component below the car, inactive ones included; cached while non-empty.
    const std::vector<engine::Ref<TorvaCarControllerWheelCollider>>& allWheelColliders();
    engine::Rigidbody* rigid();
    bool runEngineAtAwake() const;
    bool autoReverse() const;
    bool useAutomaticClutch() const;
    std::vector<std::shared_ptr<engine::AudioClip>> gearShiftingClips() const;
    std::vector<std::shared_ptr<engine::AudioClip>> crashClips() const;
    std::shared_ptr<engine::AudioClip> reversingClip() const;
    std::shared_ptr<engine::AudioClip> windClip() const;
    std::shared_ptr<engine::AudioClip> brakeClip() const;
    std::shared_ptr<engine::AudioClip> NOSClip() const;
    std::shared_ptr<engine::AudioClip> turboClip() const;
    std::vector<std::shared_ptr<engine::AudioClip>> blowClip() const;
    engine::GameObject* contactSparkle() const;
    engine::GameObject* scratchSparkle() const;

    // ---- operations ----
    void KillOrStartEngine();
    void KillEngine();
    void StartEngine();
    void StartEngine(bool instantStart);
    void SetEngine(bool state);
    void SetCanControl(bool state) { canControl = state; }
    void SetExternalControl(bool state) { externalController = state; }
    void Repair() { damage.repairNow = true; }
    using TorvaCarControllerCore::SetBehavior;
    void SetBehavior(TorvaCarSettings::BehaviorType* behaviorType);
    void ReCreateEngineTorqueCurve();
    using TorvaCarControllerCore::CreateWheelColliders;
    void CreateWheelColliders() { TorvaCarControllerCore::CreateWheelColliders(this); }
    // One frame of the flipped-car reset.
    void ResetCar();
    void PreviewSmokeParticle(bool state);
    void RevLimiter();

    // Gearbox and clutch.
    void InitGears();
    void GearShiftUp();
    void GearShiftDown();
    void GearShiftTo(int gear);
    void ShiftGearUp();
    void ShiftGearDown();
    void QVR_InputManager_OnGearShiftUp();
    void QVR_InputManager_OnNGear(bool state);

    // Driving assists and power extras (run by the car's own steps).
    // Steering limiter and counter-steering, inside the input step.
    void SteeringAssistance();
    void SteerHelper();
    void TractionHelper();
    void AngularDragHelper();
    // The argument (the front-left wheel's steer angle) is not used.
    void ESPCheck(float flSteerAngle);
    void Turbo();
    void NOS();
    void Fuel();
    void EngineHeat();

    // Collisions, the trailer and the commands of an input manager.
    void DetachTrailer();
    void QVR_InputManager_OnIndicatorHazard();
    void QVR_InputManager_OnIndicatorRight();
    void QVR_InputManager_OnIndicatorLeft();
    void QVR_InputManager_OnLowBeamHeadlights();
    void QVR_InputManager_OnHighBeamHeadlights();
    void QVR_InputManager_OnStartStopEngine();

    // Subscribes `owner` to one of the car events for as long as the returned subscription
    // lives; the handler is never called once `owner` is destroyed, whoever forgets to let go.
    template <class... A, class F>
    static engine::Subscription Listen(engine::Component* owner, engine::Event<A...>& event, F handler) {
        engine::Ref<engine::Component> alive(owner);
        return engine::Subscription(event, [alive, handler](A... args) {
            if (alive) handler(args...);
        });
    }
    // Starts a gear change to `gear` (-1 = reverse); a gear outside [-1, gear count) is refused.
    void ChangeGear(int gear);

    // ---- hooks ----
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;

    // ---- serialised fields (the car template's values) ----
    TORVA_FIELD_GROUP(VisitSetup, canControl, overrideBehavior, IsLocal, FrontLeftWheelTransform,
                      FrontRightWheelTransform, RearLeftWheelTransform, RearRightWheelTransform,
                      ExtraRearWheelsTransform, FrontLeftWheelCollider, FrontRightWheelCollider,
                      RearLeftWheelCollider, RearRightWheelCollider, ExtraRearWheelsCollider, hasExtraWheels,
                      overrideWheels, overrideAllWheels, configureVehicleSubsteps, SteeringWheel,
                      steeringWheelRotateAround, steeringWheelAngleMultiplier, wheelTypeChoise,
                      externalController, steeringType, steerAngleCurve, steerAngle, highspeedsteerAngle,
                      highspeedsteerAngleAtspeed, antiRollFrontHorizontal, antiRollRearHorizontal,
                      antiRollVertical, COM, brakeTorque, downForce, maxspeed)
    TORVA_FIELD_GROUP(VisitEngine, engineTorqueCurve, autoGenerateEngineRPMCurve, maxEngineTorque,
                      maxEngineTorqueAtRPM, minEngineRPM, maxEngineRPM, engineInertia, useRevLimiter,
                      useExhaustFlame, useSteeringLimiter, useCounterSteering, useSteeringSensitivity,
                      counterSteeringFactor, steeringSensitivityFactor, useFuelConsumption, fuelTankCapacity,
                      fuelTank, fuelConsumptionRate, useEngineHeat, engineHeat, engineCoolingWaterThreshold,
                      engineHeatRate, engineCoolRate, gears, totalGears, finalRatio, gearShiftingDelay,
                      gearShiftingThreshold, clutchInertia, gearShiftUpRPM, gearShiftDownRPM, automaticGear,
                      semiAutomaticGear)
    TORVA_FIELD_GROUP(VisitSound, audioType, autoCreateEngineOffSounds, engineStartClip, engineClipHigh,
                      engineClipMed, engineClipLow, engineClipIdle, engineClipHighOff, engineClipMedOff,
                      engineClipLowOff, minEngineSoundPitch, maxEngineSoundPitch, minEngineSoundVolume,
                      maxEngineSoundVolume, idleEngineSoundVolume, engineSoundPosition, gearSoundPosition,
                      turboSoundPosition, exhaustSoundPosition, windSoundPosition)
    TORVA_FIELD_GROUP(VisitAssists, damage, useDamage, useCollisionParticles, useCollisionAudio,
                      maximumContactSparkle, ABS, TCS, ESP, steeringHelper, tractionHelper, angularDragHelper,
                      ABSThreshold, TCSStrength, ESPThreshold, ESPStrength, steerHelperLinearVelStrength,
                      steerHelperAngularVelStrength, tractionHelperStrength, angularDragHelperStrength, NoS,
                      NosMaxAmount, NoSConsumption, NoSRegenerateTime, useNOS, useTurbo)
    template <class Self_, class Visitor_>
    static void VisitFields(Self_& self, Visitor_& v) {
        VisitSetup(self, v);
        VisitEngine(self, v);
        VisitSound(self, v);
        VisitAssists(self, v);
    }

private:
    // Frame step parts.
    void InputStep();
    void AutomaticReverse();
    void SteeringWheelModel();
    void DriftDetection();
    // Physics step parts.
    void EngineStep();
    void WheelsStep();
    void Gearbox();
    void Clutch();
    void AntiRollBars();
    void ReversePermission();
    // Sounds: built at creation, mixed by the physics and frame steps.
    void CreateAudioSources();
    void EngineSounds();
    void WindAndBrakeSounds();
    void ReversingSound();
    // Plays a random blow-off clip on blowSound (made when missing); nothing without clips.
    void PlayBlowOff();
    // Contact effects.
    void FillSparkPool(std::vector<engine::Ref<engine::ParticleSystem>>& pool, engine::GameObject* source);
    void SetScrapeEmission(bool on, bool stop);
    // One record per other body the car touches: several collider pairs of one car against
    // one wall make one contact, whose effects run once.
    struct TouchRecord {
        int pairs = 0;
        float lastStep = -1.0f;  // fixed time of the last report for this body
    };
    // Key of the other side of a report (its body, else its object); true when this report is
    // the first of its body in this physics step.
    bool FirstReportThisStep(const engine::Collision& collision, bool entering);
    std::map<int, TouchRecord> touching_;

    engine::Coroutine StartEngineDelayed();
    engine::Coroutine ChangeGearRoutine(int gear);
    // The gear in force, never outside the table (a remote stream may write any number).
    const Gear* CurrentGearEntry();
    bool ReportsDrift() const;
    bool ReportsDriftCandidate() const;
    float ForwardSpeed();  // m/s along the car's local z

    bool steeringWheelCaptured_ = false;
    bool loggedEmptyGears_ = false;
    bool loggedNoSettings_ = false;
};
