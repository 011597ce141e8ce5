#pragma once
// Getting in and out of a car, on the car. This is its least form: taking the on-foot
// character in hides it, marks the car as driven and puts the interface in car mode; the seat,
// the cameras and the network calls grow here.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/Game-Files/Scripts/UI/Screens/GameplayUI.h"

namespace XQ::VehicleController {

class EnterExitVehicle : public engine::Component {
    ENGINE_COMPONENT(EnterExitVehicle)
public:
    // The car counts as driven: it may be controlled and its engine runs.
    bool IsDriverIn = false;
    ENGINE_FIELDS(IsDriverIn)

    void GetIn(engine::GameObject* character) {
        if (!character) return;
        character->SetActive(false);
        IsDriverIn = true;
        if (GameplayUI* ui = GameplayUI::Instance()) ui->EnableCarMode(transform(), true);
    }
};

}  // namespace XQ::VehicleController
