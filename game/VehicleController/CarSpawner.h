#pragma once
// Builds the player's car. This is its least form: the player's selected car, built from its
// catalogue template at the active spawn point, locally (a networked car is announced to the
// room as well). Dressing the car, the garage's builds and the template cache grow here.
#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/Common/Util/Singleton.h"

namespace XQ::VehicleController {

class CarSpawner : public XQ::Common::Singleton<CarSpawner> {
    ENGINE_COMPONENT(CarSpawner)
public:
    // The car built last.
    engine::Ref<engine::GameObject> CurrentCar;

    // Awaitable: builds the selected car at the active spawn point's car point.
    engine::Coroutine SpawnPlayerCar(bool networked = false, bool useCurrentCar = false);
};

}  // namespace XQ::VehicleController
