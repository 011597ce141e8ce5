#pragma once
// Builds the player's car: the one car of the garage (replaced whenever another is chosen), the
// car of an offline game, and in a room a networked car that every other player builds too. It
// loads a car's template by the catalogue's resource path once and keeps it, places the car at
// the spawn point and dresses it with its customization record.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/net/NetValue.h"
#include "game/Common/Util/Singleton.h"
#include "game/VehicleController/Customization/CarCustomData.h"

namespace XQ::VehicleController {

class CarSpawner : public XQ::Common::Singleton<CarSpawner> {
    ENGINE_COMPONENT(CarSpawner)
public:
    // Set while CreatePlayerCar builds a car; the garage ignores car choices meanwhile.
    bool IsLoadingCar = false;
    // The car built last by CreatePlayerCar; none once it is gone or when a build failed after
    // the previous car was destroyed.
    engine::Ref<engine::GameObject> CurrentCar;

    // Awaitable: builds the player's selected car at the active spawn point (networked in a room).
    engine::Coroutine SpawnPlayerCar(bool networked = false, bool useCurrentCar = false);
    // Awaitable: builds a local car and makes it CurrentCar; *succeeded (when given) tells whether
    // it was built.
    engine::Coroutine CreatePlayerCar(std::string carUid, engine::Ref<engine::Transform> spawnPoint,
                                      engine::Ref<engine::Transform> initializationPoint = nullptr,
                                      std::shared_ptr<XQ::CarCustomization::CarCustomData> carCustomData = nullptr,
                                      bool destroyCurrent = true, std::shared_ptr<bool> succeeded = nullptr);
    // Awaitable: the local build itself; *built receives the car (none on failure).
    engine::Coroutine CreateCar(std::string carUid, engine::Ref<engine::Transform> spawnPoint,
                                engine::Ref<engine::Transform> initializationPoint,
                                std::shared_ptr<XQ::CarCustomization::CarCustomData> carCustomData,
                                std::shared_ptr<engine::Ref<engine::GameObject>> built);
    // Awaitable: builds the car as a networked object owned by the local player.
    engine::Coroutine CreateNetworkedCar(std::string carUid,
                                         std::shared_ptr<XQ::CarCustomization::CarCustomData> carCustomData,
                                         engine::Ref<engine::Transform> spawnPoint);

    // The creation data of a player's networked car: [customization JSON, false, nick name].
    static engine::net::ValueList PlayerCarCreationData(const XQ::CarCustomization::CarCustomData& data,
                                                        const std::string& nickName);

private:
    engine::GameObject* Template(const std::string& carUid);

    // Car id -> loaded template; filled on each car's first build, never emptied.
    std::map<std::string, engine::Ref<engine::GameObject>> cachedCars;
};

}  // namespace XQ::VehicleController
