#pragma once
// One wheel of a car: sits on the object of an engine wheel collider below the car's
// TorvaCarControllerV. The controller asks it each physics step for motor torque, brake torque
// and steering; the wheel adds traction control, anti-lock braking, the over-speed cut and
// Ackermann geometry, sets its friction from the ground under it, lays skid marks, drives its
// ground particles and sounds, and moves the visible wheel model every frame.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelFrictionCurve.h"
#include "engine/physics/WheelHit.h"
#include "engine/render/ParticleSystem.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerCore.h"

class TorvaCarControllerV;

class TorvaCarControllerWheelCollider : public TorvaCarControllerCore {
    ENGINE_COMPONENT(TorvaCarControllerWheelCollider)
public:
    TorvaCarControllerWheelCollider() = default;

    engine::Ref<engine::WheelCollider> _wheelCollider;
    engine::Ref<TorvaCarControllerV> _carController;
    engine::Ref<engine::Rigidbody> _rigid;
    std::vector<engine::Ref<TorvaCarControllerWheelCollider>> allWheelColliders;
    // The visible wheel; replaced at start by the pivot made for it.
    engine::Ref<engine::Transform> wheelModel;
    engine::WheelHit _wheelHit;
    bool alignWheel = true;
    bool drawSkid = true;
    engine::Vector3 wheelPosition;
    engine::Quaternion wheelRotation = engine::Quaternion::identity();
    bool canPower = false;
    float powerMultiplier = 1.0f;
    bool canSteer = false;
    float steeringMultiplier = 1.0f;
    bool canBrake = false;
    float brakingMultiplier = 1.0f;
    bool canHandbrake = false;
    float handbrakeMultiplier = 1.0f;
    float wheelWidth = 0.275f;
    float wheelOffset = 0.0f;
    float wheelRPM2Speed = 0.0f;
    float camber = 0.0f;
    float caster = 0.0f;
    float toe = 0.0f;
    int lastSkidmark = -1;
    float wheelSlipAmountForward = 0.0f;
    float wheelSlipAmountSideways = 0.0f;
    float totalSlip = 0.0f;
    engine::WheelFrictionCurve forwardFrictionCurve;
    engine::WheelFrictionCurve sidewaysFrictionCurve;
    engine::WheelFrictionCurve forwardFrictionCurve_Org;
    engine::WheelFrictionCurve sidewaysFrictionCurve_Org;
    engine::Ref<engine::AudioSource> audioSource;
    std::shared_ptr<engine::AudioClip> audioClip;
    float audioVolume = 1.0f;
    // One ground particle system per ground entry, in table order (null where an entry has none).
    std::vector<engine::Ref<engine::ParticleSystem>> allWheelParticles;
    // Emission of the last ground particle system made at start.
    engine::Ref<engine::ParticleSystem> emission;
    float tractionHelpedSidewaysStiffness = 1.0f;
    float minForwardStiffness = 0.75f;
    float maxForwardStiffness = 1.0f;
    float minSidewaysStiffness = 0.5f;
    float maxSidewaysStiffness = 1.0f;
    float bumpForce = 0.0f;
    float oldForce = 0.0f;
    float RotationValue = 0.0f;
    bool deflated = false;
    float deflateRadiusMultiplier = 0.8f;
    float deflatedStiffnessMultiplier = 0.5f;
    float defRadius = -1.0f;
    engine::Ref<engine::AudioSource> flatSource;
    engine::Ref<engine::ParticleSystem> _wheelDeflateParticles;

    ENGINE_FIELDS(wheelModel, alignWheel, drawSkid, canPower, powerMultiplier, canSteer, steeringMultiplier,
                  canBrake, brakingMultiplier, canHandbrake, handbrakeMultiplier, wheelWidth, wheelOffset, camber,
                  caster, toe, tractionHelpedSidewaysStiffness, minForwardStiffness, maxForwardStiffness,
                  minSidewaysStiffness, maxSidewaysStiffness, deflateRadiusMultiplier,
                  deflatedStiffnessMultiplier)

    // ---- properties ----
    engine::WheelCollider* wheelCollider();
    TorvaCarControllerV* carController();
    engine::Rigidbody* rigid();
    // Queries the ground hit afresh on every read.
    engine::WheelHit wheelHit();
    bool isGrounded();
    // Index of the ground entry under the wheel (entry 0 without contact or match).
    int groundIndex() { return GetGroundMaterialIndex(); }
    std::shared_ptr<engine::AudioClip> deflateAudio() const;
    std::shared_ptr<engine::AudioClip> inflateAudio() const;
    std::shared_ptr<engine::AudioClip> flatAudio() const;
    engine::ParticleSystem* wheelDeflateParticles() const;

    // ---- operations ----
    void ApplyMotorTorque(float torque);
    void ApplyBrakeTorque(float torque);
    // steerInput already scaled by steeringMultiplier; angle is the car's current steer angle.
    void ApplySteering(float steerInput, float angle);
    void WheelAlign();
    void EnableParticles(bool enable);
    void Deflate();
    void Inflate();
    bool IsSkidding();
    bool CheckOvertorque();
    static engine::WheelFrictionCurve SetFrictionCurves(engine::WheelFrictionCurve curve, float extremumSlip,
                                                        float extremumValue, float asymptoteSlip,
                                                        float asymptoteValue);
    int GetGroundMaterialIndex();

    // ---- hooks ----
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void CheckBehavior();
    void Frictions();
    void Drift();
    void TotalSlip();
    void SkidMarks();
    void Particles();
    void Audio();
    void CheckDeflate();
    void StabilityBraking();
    // No contact: not grounded, or the contact point is the zero vector.
    bool HasContact(const engine::WheelHit& hit, bool grounded) const;
    bool IsLeftSide() const;
    bool IsFrontWheel();
    bool warnedMissingModel_ = false;
};
