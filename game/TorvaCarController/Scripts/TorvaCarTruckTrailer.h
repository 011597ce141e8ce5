#pragma once
// A truck trailer: a rigid body with its own wheels, joined to a car by a configurable joint
// when the attach points touch (TorvaCarTrailerAttachPoint) and let go by the car's
// DetachTrailer. While attached its lamps show the towing car's lamp state, its support legs
// are hidden and its wheels roll free; while detached its wheels are braked.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

class TorvaCarControllerV;
class TorvaCarControllerLight;

class TorvaCarTruckTrailer : public engine::Component {
    ENGINE_COMPONENT(TorvaCarTruckTrailer)
public:
    // The joint's six motion modes as set up on the trailer (0 locked, 1 limited, 2 free).
    struct JointRestrictions {
        int32_t motionX = 0;
        int32_t motionY = 0;
        int32_t motionZ = 0;
        int32_t angularMotionX = 0;
        int32_t angularMotionY = 0;
        int32_t angularMotionZ = 0;
        ENGINE_FIELDS(motionX, motionY, motionZ, angularMotionX, angularMotionY, angularMotionZ)

        void Get(const engine::ConfigurableJoint* joint);
        void Set(engine::ConfigurableJoint* joint) const;
        // Frees all six motions of the joint; the record keeps its values.
        static void Reset(engine::ConfigurableJoint* joint);
    };
    struct TrailerWheel {
        engine::Ref<engine::WheelCollider> wheelCollider;
        engine::Ref<engine::Transform> wheelModel;
        ENGINE_FIELDS(wheelCollider, wheelModel)

        void Torque(float torque);
        void Brake(float torque);
    };

    static constexpr float kParkingBrakeTorque = 5000.0f;

    engine::Ref<TorvaCarControllerV> carController;
    engine::Ref<engine::Rigidbody> rigid;
    engine::Ref<engine::ConfigurableJoint> joint;
    std::vector<TrailerWheel> trailerWheels;
    engine::Ref<engine::Transform> COM;
    engine::Ref<engine::GameObject> legs;
    bool isSleeping = false;
    float timer = 0.0f;  // cooldown after attaching or detaching, within [0, 1]
    bool attached = false;
    JointRestrictions jointRestrictions;
    std::vector<engine::Ref<TorvaCarControllerLight>> lights;
    ENGINE_FIELDS(trailerWheels, COM, legs, jointRestrictions)

    void AttachTrailer(TorvaCarControllerV* vehicle);
    void DetachTrailer();
    void WheelAlign();
    // Authoring set-up: "COM", "Wheel Models" and "Wheel Colliders" children, mass 5000.
    void Reset();

    // How a trailer asks the driving camera to frame it. The camera lives in a library above
    // this one, so the program that links both installs this; while unset nothing refocuses.
    // Given the trailer and the car it answers the routine framing both; given two nulls the
    // routine framing the car alone; an invalid routine when there is no camera or its
    // auto-focus is off.
    using CameraFocus = std::function<engine::Coroutine(engine::Transform* trailer, engine::Transform* car)>;
    static void SetCameraFocus(CameraFocus focus);
    static const CameraFocus& cameraFocus();

    void Start() override;
    void FixedUpdate() override;
    void Update() override;

private:
    void Refocus(engine::Transform* trailer, engine::Transform* car);
    void UnbindLights();
};
