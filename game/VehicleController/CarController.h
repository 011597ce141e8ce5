#pragma once
// The player-car wrapper, on the same object as the car's TorvaCarControllerV. This is its
// least form: whether the car is the local player's. Input, network state and the rest of
// the wrapper grow here.
#include "engine/core/Component.h"

namespace XQ::VehicleController {

class CarController : public engine::Component {
    ENGINE_COMPONENT(CarController)
public:
    // Outside a room true for every car; in a room true for the cars this client owns. Set
    // when the wrapper is created, before the car's first frame.
    bool IsLocalPlayer = true;
    ENGINE_FIELDS(IsLocalPlayer)
};

}  // namespace XQ::VehicleController
