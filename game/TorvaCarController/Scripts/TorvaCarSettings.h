/*
 * Holds the tunable data of the car family with its defaults, and passes the fields to a visitor.
 * Callers obtain the object through Instance() and read its fields directly, so a change made
 * through one pointer is seen by the other users of the same object. A preset is chosen by the
 * index and the switch stored beside the preset list. The field lists closing each type decide
 * what a visitor gets to see, so they have to be kept in step with the declarations.
 */
#pragma once
// The vehicle family's shared settings asset, "TorvaCar_Settings": driving presets, gearbox and
// clutch modes, engine start, particle and sound templates, volume caps, touch tuning. Loaded
// once on first use and shared by every car of the run.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Layers.h"
#include "engine/core/Resources.h"
#include "game/TorvaCarController/Scripts/TorvaCarTemplate.h"
#include "game/TorvaCarController/Scripts/TorvaFields.h"
#include "game/TorvaCarController/Scripts/TorvaSharedCurve.h"

class TorvaSkidmarksManager;
class TorvaCarCamera;

class TorvaCarSettings : public engine::ScriptableObject {
public:
    // The numbers are written out, so reordering the names leaves the values alone. A new name
    // should take an unused number.
    enum class Units { KMH = 0, MPH = 1 };
    enum class UIType { UI = 0, NGUI = 1, None = 2 };
    enum class MobileController { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };

    // One driving preset: assists, steering limits, the ranges a car's tuning is forced into,
    // and the wheels' friction curves.
    class BehaviorType {
    public:
        enum class SteeringType { Curve = 0, Simple = 1, Constant = 2 };

        // Builds a separate five-point curve for each preset constructed this way, so
        // steeringCurve is set even if nothing fills it in later. The default allows 40 degrees at
        // standstill, 20 at 50 km/h and 11 at 100 km/h.
        BehaviorType();

        std::string behaviorName = "New Behavior";
        // The switches and numbers of a preset are plain data. Nothing in this class applies them;
        // the code that asks for the selected preset does.
        bool steeringHelper = true;
        bool tractionHelper = true;
        bool angularDragHelper = false;
        bool counterSteering = true;
        bool limitSteering = true;
        bool steeringSensitivity = true;
        SteeringType steeringType = SteeringType::Curve;
        // Speed in km/h to steering angle in degrees; shared with the cars that take it.
        TorvaSharedCurve steeringCurve;
        bool ABS = false;
        bool ESP = false;
        bool TCS = false;
        bool applyExternalWheelFrictions = false;
        bool applyRelativeTorque = false;
        // Many of the limits come in Minimum and Maximum pairs. Keep the first no larger than the
        // second, as nothing in this class compares them. Taken as a range, 20 to 40 brings a
        // car's 50 down to 40 and leaves 30 as it is.
        float highSpeedSteerAngleMinimum = 20.0f;
        float highSpeedSteerAngleMaximum = 40.0f;
        float highSpeedSteerAngleAtspeedMinimum = 100.0f;
        float highSpeedSteerAngleAtspeedMaximum = 200.0f;
        float counterSteeringMinimum = 0.1f;
        float counterSteeringMaximum = 1.0f;
        float steeringSensitivityMinimum = 0.5f;
        float steeringSensitivityMaximum = 1.0f;
        float steerHelperAngularVelStrengthMinimum = 0.1f;
        float steerHelperAngularVelStrengthMaximum = 1.0f;
        float steerHelperLinearVelStrengthMinimum = 0.1f;
        float steerHelperLinearVelStrengthMaximum = 1.0f;
        float tractionHelperStrengthMinimum = 0.1f;
        float tractionHelperStrengthMaximum = 1.0f;
        // These two have a lower bound and no upper one, so applying them can only raise a car's
        // value.
        float antiRollFrontHorizontalMinimum = 1000.0f;
        float antiRollRearHorizontalMinimum = 1000.0f;
        // The reverse case: an upper bound alone, which can only shorten a car's delay. A slower
        // gearbox set to 0.35 would come down to 0.15.
        float gearShiftingDelayMaximum = 0.15f;
        float angularDrag = 0.1f;
        float angularDragHelperMinimum = 0.1f;
        float angularDragHelperMaximum = 1.0f;
        // A friction curve is described by two points: grip climbs to the extremum, then drops to
        // the asymptote and stays there. With these defaults forward grip peaks at 1.0 at slip 0.4
        // and has fallen to 0.5 at slip 0.8. The extremum slip has to be the smaller of the two
        // for that shape to hold.
        float forwardExtremumSlip = 0.4f;
        float forwardExtremumValue = 1.0f;
        float forwardAsymptoteSlip = 0.8f;
        float forwardAsymptoteValue = 0.5f;
        // Sideways the peak comes earlier, at slip 0.2, and more of it is kept afterwards: 0.75 at
        // slip 0.5.
        float sidewaysExtremumSlip = 0.2f;
        float sidewaysExtremumValue = 1.0f;
        float sidewaysAsymptoteSlip = 0.5f;
        float sidewaysAsymptoteValue = 0.75f;

        // A field added above has to be named here as well, or code that works through this list
        // will not know of it.
        ENGINE_FIELDS(behaviorName, steeringHelper, tractionHelper, angularDragHelper, counterSteering,
                      limitSteering, steeringSensitivity, steeringType, steeringCurve, ABS, ESP, TCS,
                      applyExternalWheelFrictions, applyRelativeTorque, highSpeedSteerAngleMinimum,
                      highSpeedSteerAngleMaximum, highSpeedSteerAngleAtspeedMinimum,
                      highSpeedSteerAngleAtspeedMaximum, counterSteeringMinimum, counterSteeringMaximum,
                      steeringSensitivityMinimum, steeringSensitivityMaximum,
                      steerHelperAngularVelStrengthMinimum, steerHelperAngularVelStrengthMaximum,
                      steerHelperLinearVelStrengthMinimum, steerHelperLinearVelStrengthMaximum,
                      tractionHelperStrengthMinimum, tractionHelperStrengthMaximum,
                      antiRollFrontHorizontalMinimum, antiRollRearHorizontalMinimum, gearShiftingDelayMaximum,
                      angularDrag, angularDragHelperMinimum, angularDragHelperMaximum, forwardExtremumSlip,
                      forwardExtremumValue, forwardAsymptoteSlip, forwardAsymptoteValue, sidewaysExtremumSlip,
                      sidewaysExtremumValue, sidewaysAsymptoteSlip, sidewaysAsymptoteValue)
    };

    // The cached asset behind Instance(). Tests and tools may set it directly.
    static inline std::shared_ptr<TorvaCarSettings> instance;

    // Loads "TorvaCar_Settings" on first use (and again while the cache is empty); null when the
    // asset is missing, which is reported once.
    static TorvaCarSettings* Instance();
    // Forgets the cached asset and the missing-asset report.
    static void ResetStatics();

    // The preset at behaviorSelectedIndex while overrideBehavior is on, else null. An index
    // outside behaviorTypes gives null with an error log.
    BehaviorType* selectedBehaviorType();
    // The preset at `index`, or null (with an error log) when the index is outside behaviorTypes.
    BehaviorType* GetBehaviorType(int index);

    // Used only while overrideBehavior is on. The preset list starts empty, so until it is filled
    // even index 0 lies outside it and gives null with an error log.
    int behaviorSelectedIndex = 0;
    // When this is off, selectedBehaviorType() returns null before it looks at the index, so a
    // stale index causes no error message and can be kept for later.
    bool overrideBehavior = true;
    bool overrideFPS = true;
    bool overrideFixedTimeStep = true;
    // In seconds, so 0.02 means 50 fixed steps a second. At the 60 frames a second of maxFPS, some
    // frames therefore pass without a step.
    float fixedTimeStep = 0.02f;
    float maxAngularVelocity = 6.0f;
    int maxFPS = 60;
    bool useFixedWheelColliders = true;
    bool lockAndUnlockCursor = true;
    // The preset getters return pointers into this vector. Adding or removing presets can leave
    // such pointers dangling, so ask for the preset again after a change.
    std::vector<BehaviorType> behaviorTypes;
    bool useAutomaticGear = true;
    bool useAutomaticClutch = true;
    bool runEngineAtAwake = true;
    bool autoReverse = true;
    bool autoReset = true;
    TorvaCarTemplate contactParticles;
    TorvaCarTemplate scratchParticles;
    TorvaCarTemplate wheelDeflateParticles;
    Units units = Units::KMH;
    UIType uiType = UIType::UI;
    bool useTelemetry = false;
    MobileController mobileController = MobileController::TouchScreen;
    bool mobileControllerEnabled = false;
    float UIButtonSensitivity = 10.0f;
    float UIButtonGravity = 10.0f;
    float gyroSensitivity = 2.0f;
    bool useLightsAsVertexLights = true;
    bool useLightProjectorForLightingEffect = false;
    bool setTagsAndLayers = false;
    // The tag and the layers are held by name, so a rename in the project has to be repeated here.
    std::string QVRTag = "Player";
    std::string QVRLayer = "QVR";
    std::string WheelColliderLayer = "TorvaCarControllerWheelCollider";
    std::string DetachablePartLayer = "TorvaCarDetachablePart";
    bool tagAllChildrenGameobjects = false;
    TorvaCarTemplate chassisJoint;
    TorvaCarTemplate exhaustGas;
    TorvaCarTemplate skidmarksManager;
    TorvaCarTemplate projector;
    engine::LayerMask projectorIgnoreLayer;
    TorvaCarTemplate headLights;
    TorvaCarTemplate brakeLights;
    TorvaCarTemplate reverseLights;
    TorvaCarTemplate indicatorLights;
    TorvaCarTemplate lightTrailers;
    TorvaCarTemplate mirrors;
    TorvaCarTemplate TorvaCarMainCamera;
    TorvaCarTemplate hoodCamera;
    TorvaCarTemplate cinematicCamera;
    TorvaCarTemplate QVRCanvas;
    TorvaCarTemplate QVRTelemetry;
    bool dontUseAnyParticleEffects = false;
    bool dontUseSkidmarks = false;
    // Sound assets are held by shared_ptr: a user that keeps its own copy of the pointer can go on
    // using the clip after ResetStatics() has let go of the settings.
    std::shared_ptr<engine::AudioMixerGroup> audioMixer;
    // The clip lists start empty and the single clips start null, so code that plays one has to
    // allow for both.
    std::vector<std::shared_ptr<engine::AudioClip>> gearShiftingClips;
    std::vector<std::shared_ptr<engine::AudioClip>> crashClips;
    std::shared_ptr<engine::AudioClip> reversingClip;
    std::shared_ptr<engine::AudioClip> windClip;
    std::shared_ptr<engine::AudioClip> brakeClip;
    std::shared_ptr<engine::AudioClip> wheelDeflateClip;
    std::shared_ptr<engine::AudioClip> wheelInflateClip;
    std::shared_ptr<engine::AudioClip> wheelFlatClip;
    std::shared_ptr<engine::AudioClip> indicatorClip;
    std::shared_ptr<engine::AudioClip> bumpClip;
    std::shared_ptr<engine::AudioClip> NOSClip;
    std::shared_ptr<engine::AudioClip> turboClip;
    std::vector<std::shared_ptr<engine::AudioClip>> blowoutClip;
    std::vector<std::shared_ptr<engine::AudioClip>> exhaustFlameClips;
    float maxGearShiftingSoundVolume = 0.25f;
    float maxCrashSoundVolume = 1.0f;
    float maxWindSoundVolume = 0.1f;
    float maxBrakeSoundVolume = 0.1f;
    // These flags are visited at the end of VisitSounds, after the volume caps, although they are
    // not sound settings.
    bool foldGeneralSettings = false;
    bool foldBehaviorSettings = false;
    bool foldControllerSettings = false;
    bool foldUISettings = false;
    bool foldWheelPhysics = false;
    bool foldSFX = false;
    bool foldOptimization = false;
    bool foldTagsAndLayers = false;

    // The fields are split over three lists that follow the order of declaration. A new field
    // belongs in exactly one of them: in none it is not visited, in two it is visited twice.
    TORVA_FIELD_GROUP(VisitGeneral, behaviorSelectedIndex, overrideBehavior, overrideFPS, overrideFixedTimeStep,
                      fixedTimeStep, maxAngularVelocity, maxFPS, useFixedWheelColliders, lockAndUnlockCursor,
                      behaviorTypes, useAutomaticGear, useAutomaticClutch, runEngineAtAwake, autoReverse,
                      autoReset, contactParticles, scratchParticles, wheelDeflateParticles, units, uiType,
                      useTelemetry, mobileController, mobileControllerEnabled, UIButtonSensitivity,
                      UIButtonGravity, gyroSensitivity, useLightsAsVertexLights,
                      useLightProjectorForLightingEffect, setTagsAndLayers, QVRTag, QVRLayer,
                      WheelColliderLayer, DetachablePartLayer, tagAllChildrenGameobjects)
    TORVA_FIELD_GROUP(VisitTemplates, chassisJoint, exhaustGas, skidmarksManager, projector, projectorIgnoreLayer,
                      headLights, brakeLights, reverseLights, indicatorLights, lightTrailers, mirrors,
                      TorvaCarMainCamera, hoodCamera, cinematicCamera, QVRCanvas, QVRTelemetry,
                      dontUseAnyParticleEffects, dontUseSkidmarks)
    TORVA_FIELD_GROUP(VisitSounds, audioMixer, gearShiftingClips, crashClips, reversingClip, windClip, brakeClip,
                      wheelDeflateClip, wheelInflateClip, wheelFlatClip, indicatorClip, bumpClip, NOSClip,
                      turboClip, blowoutClip, exhaustFlameClips, maxGearShiftingSoundVolume,
                      maxCrashSoundVolume, maxWindSoundVolume, maxBrakeSoundVolume, foldGeneralSettings,
                      foldBehaviorSettings, foldControllerSettings, foldUISettings, foldWheelPhysics, foldSFX,
                      foldOptimization, foldTagsAndLayers)
    template <class Self_, class Visitor_>
    static void VisitFields(Self_& self, Visitor_& v) {
        // Joins the three groups into one pass, from behaviorSelectedIndex to foldTagsAndLayers.
        // Taking the object's type as a template parameter lets the same code serve const and
        // writable settings.
        VisitGeneral(self, v);
        VisitTemplates(self, v);
        VisitSounds(self, v);
    }
};
