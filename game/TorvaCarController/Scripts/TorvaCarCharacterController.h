#pragma once
// Animates a driver figure in the car from the car's state through four parameters of its
// animation state machine: the smoothed steering (float), reversing, a gear change and a hard
// impact (bools; a gear change and an impact each show for 0.1 s after they end).
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

class TorvaCarCharacterController : public engine::Component {
    ENGINE_COMPONENT(TorvaCarCharacterController)
public:
    engine::Ref<TorvaCarControllerV> carController;
    engine::Ref<engine::Rigidbody> carRigid;
    // Set in the editor; when empty, the first one in the object's active children at start.
    engine::Ref<engine::Animator> animator;
    std::string driverSteeringParameter;
    std::string driverShiftingGearParameter;
    std::string driverDangerParameter;
    std::string driverReversingParameter;
    float steerInput = 0.0f;      // smoothed steering, -1..1
    float directionInput = 0.0f;  // m/s along the car's forward axis
    bool reversing = false;
    float impactInput = 0.0f;  // 0..1, 1 after a hard contact
    float gearInput = 0.0f;    // 0..1, 1 during a gear change
    ENGINE_FIELDS(animator, driverSteeringParameter, driverShiftingGearParameter, driverDangerParameter,
                  driverReversingParameter)

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
};
