#pragma once
// Holds the four wheels' suspension settings of its car, with a move-toward operation for a
// tool that raises or lowers a car. It has no effect of its own each frame.
#include <string>

#include "engine/physics/WheelCollider.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

class TorvaCarSuspensionBumper : public engine::Component {
    ENGINE_COMPONENT(TorvaCarSuspensionBumper)
public:
    struct SuspensionWheel {
        engine::Ref<engine::WheelCollider> wheelCollider;
        float defaultSuspensionDistance = 0.2f;
        ENGINE_FIELDS(wheelCollider, defaultSuspensionDistance)

        void Init(engine::WheelCollider* wc);
        // Moves the collider's suspension distance toward `distance` by at most 50 m a second
        // of frame time, landing on it when within one step.
        void Move(float distance);
    };

    engine::Ref<TorvaCarControllerV> carController;
    std::string inputHorizontalID = "Suspension_Horizontal";
    std::string inputVerticalID = "Suspension_Vertical";
    float inputHorizontal = 0.0f;
    float inputVertical = 0.0f;
    float targetSuspension = 0.5f;
    SuspensionWheel frontLeftWheel;
    SuspensionWheel frontRightWheel;
    SuspensionWheel rearLeftWheel;
    SuspensionWheel rearRightWheel;
    ENGINE_FIELDS(inputHorizontalID, inputVerticalID, targetSuspension)

    void Start() override;
    void Update() override;
};
