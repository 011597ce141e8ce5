#pragma once
// Getting in and out of a car, on the car. This is its least form: taking the on-foot
// character in hides it and marks the car as driven; the seat, the cameras and the network
// calls grow here.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace XQ::VehicleController {

class EnterExitVehicle : public engine::Component {
    ENGINE_COMPONENT(EnterExitVehicle)
public:
    bool PlayerInside = false;
    ENGINE_FIELDS(PlayerInside)

    void GetIn(engine::GameObject* character) {
        if (!character) return;
        character->SetActive(false);
        PlayerInside = true;
    }
};

}  // namespace XQ::VehicleController
