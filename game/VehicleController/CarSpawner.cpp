#include "game/VehicleController/CarSpawner.h"

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "game/Common/Util/PlayerSpawnPoints.h"
#include "game/Game-Files/Scripts/DataManager.h"
#include "game/Game-Files/Scripts/GameCars.h"
#include "game/Networking/NetworkSession.h"
#include "game/VehicleController/CarController.h"

namespace XQ::VehicleController {

engine::Coroutine CarSpawner::SpawnPlayerCar(bool networked, bool) {
    const std::string carId = DataManager::Data().SelectedCarId();
    const CarInfo* info = GameCars::GetCar(carId);
    if (!info) {
        engine::Log::Error("[GarageCarSpawner] No such car, uid: " + carId);
        co_return;
    }
    engine::GameObject* prefab = engine::Resources::LoadPrefab(info->Path);
    if (!prefab) {
        engine::Log::Error("[GarageCarSpawner] Could not find any GameObject at path = " + info->Path);
        co_return;
    }
    engine::Transform* point = XQ::Common::PlayerSpawnPoints::ActiveSpawnPoint.CarPoint.get();
    const engine::Vector3 position = point ? point->position() : engine::Vector3();
    const engine::Quaternion rotation = point ? point->rotation() : engine::Quaternion::identity();
    if (CurrentCar) engine::Object::Destroy(CurrentCar.get());
    // In a room the car is a networked object, built on every client from the same template.
    engine::GameObject* car = networked
                                  ? XQ::Photon::NetworkSession::Instantiate(info->Path, position, rotation)
                                  : engine::Instantiate(prefab, position, rotation);
    if (!car) {
        engine::Log::Error("[GarageCarSpawner] The car \"" + carId + "\" could not be created");
        co_return;
    }
    CurrentCar = car;
    co_await engine::WaitForEndOfFrame{};
}

}  // namespace XQ::VehicleController
