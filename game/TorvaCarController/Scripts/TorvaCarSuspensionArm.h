#pragma once
// A suspension arm or spring that moves along, or turns about, one of its own axes with its
// wheel's suspension travel (measured from the travel at start). Frozen while its wheel is
// missing or switched off (a wheel torn off by damage).
#include "engine/math/Vector3.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerWheelCollider.h"

class TorvaCarSuspensionArm : public engine::Component {
    ENGINE_COMPONENT(TorvaCarSuspensionArm)
public:
    enum class SuspensionType { Position = 0, Rotation = 1 };
    enum class Axis { X = 0, Y = 1, Z = 2 };

    engine::Ref<TorvaCarControllerWheelCollider> wheelcollider;
    SuspensionType suspensionType = SuspensionType::Position;
    Axis axis = Axis::X;
    engine::Vector3 orgPos;
    engine::Vector3 orgRot;
    float totalSuspensionDistance = 0.0f;
    float offsetAngle = 30.0f;   // degrees, taken off the turn
    float angleFactor = 150.0f;  // degrees per metre of travel
    ENGINE_FIELDS(wheelcollider, suspensionType, axis, offsetAngle, angleFactor)

    // Height of the wheel centre (the collider's pose) in the wheel object's own space.
    float GetSuspensionDistance();

    void Start() override;
    void Update() override;
};
