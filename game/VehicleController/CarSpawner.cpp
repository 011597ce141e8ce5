/*
 * Turns a car id into a placed and dressed car, by a local or a networked route. SpawnPlayerCar
 * resolves the selected car, its look and the spawn point, then awaits one of the two. The local
 * route runs CreatePlayerCar, which owns CurrentCar and the loading flag, around CreateCar, which
 * spreads the build over several frames and returns the car through a shared handle. The networked
 * route instantiates through the room and leaves CurrentCar alone. Objects can vanish during a
 * wait, so handles are tested again after each one.
 */
#include "game/VehicleController/CarSpawner.h"

#include <stdexcept>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/net/RoomRuntime.h"
#include "engine/physics/Rigidbody.h"
#include "game/Common/Util/PlayerSpawnPoints.h"
#include "game/Game-Files/Scripts/DataManager.h"
#include "game/Game-Files/Scripts/GameCars.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/VehicleController/Customization/CarCustomization.h"

namespace XQ::VehicleController {

using XQ::CarCustomization::CarCustomData;

namespace {

// Clears the loading flag however the build ends, an error included.
struct LoadingFlag {
    // A Ref, so that the destructor can tell whether the spawner still exists when the coroutine
    // ends.
    engine::Ref<CarSpawner> spawner;
    ~LoadingFlag() {
        if (CarSpawner* s = spawner.get()) s->IsLoadingCar = false;
    }
};

// Prefers the body the vehicle controller reports and falls back to one on the car's root object;
// the result may be null, so callers test it.
engine::Rigidbody* BodyOf(engine::GameObject* car) {
    if (auto* v = car->GetComponent<TorvaCarControllerV>())
        if (engine::Rigidbody* body = v->rigid()) return body;
    return car->GetComponent<engine::Rigidbody>();
}

XQ::CarCustomization::CarCustomization* LookOf(engine::GameObject* car, const std::string& carUid) {
    auto* look = car->GetComponent<XQ::CarCustomization::CarCustomization>();
    if (!look) look = car->AddComponent<XQ::CarCustomization::CarCustomization>();
    // An id already on the component is kept. SpawnPlayerCar later compares this id to decide
    // whether the standing car can be reused.
    if (look->CarId.empty()) look->CarId = carUid;
    return look;
}

}  // namespace

// The values are identified by position, so code that reads them depends on this order; the first
// is the text made by ToJson.
engine::net::ValueList CarSpawner::PlayerCarCreationData(const CarCustomData& data, const std::string& nickName) {
    return {engine::net::NetValue(data.ToJson()), engine::net::NetValue(false), engine::net::NetValue(nickName)};
}

engine::Coroutine CarSpawner::SpawnPlayerCar(bool networked, bool useCurrentCar) {
    PlayerData& record = DataManager::Data();
    const std::string carId = record.SelectedCarId();
    const PlayerCar* selected = nullptr;
    for (const PlayerCar& car : record.PlayerCars)
        if (car.CarId == carId) selected = &car;
    if (!selected || carId.empty()) {
        engine::Log::Error("CarSpawner::SpawnPlayerCar() : Current car is missing or null!");
        co_return;
    }
    // Holding a shared pointer keeps the look alive across the waits below, even if the player's
    // record lets go of it meanwhile.
    const std::shared_ptr<CarCustomData> look = selected->CustomData;

    // Offline, a standing car with the selected id is dressed again in place, with no rebuild and
    // no move. A different or missing car falls through to a full build.
    if (!networked && useCurrentCar) {
        engine::GameObject* current = CurrentCar.get();
        auto* wearing = current ? current->GetComponent<XQ::CarCustomization::CarCustomization>() : nullptr;
        if (wearing && wearing->CarId == carId) {
            wearing->ApplySaveData(look ? look : CarCustomData::GetDefaultData(carId));
            co_return;
        }
    }
    // Copied by value, so a change of the active spawn point during the build does not affect this
    // car.
    const XQ::Common::SpawnPoint point = XQ::Common::PlayerSpawnPoints::ActiveSpawnPoint;
    if (!point.CarPoint) {
        engine::Log::Error("CarSpawner::SpawnPlayerCar() : there is no active spawn point for the car");
        co_return;
    }
    if (networked) co_await CreateNetworkedCar(carId, look, point.CarPoint);
    else co_await CreatePlayerCar(carId, point.CarPoint, point.CharacterPoint, look, true);
}

// Parameters are taken by value because the coroutine outlives the full expression that called it;
// a reference to a temporary id would dangle after the first wait.
engine::Coroutine CarSpawner::CreatePlayerCar(std::string carUid, engine::Ref<engine::Transform> spawnPoint,
                                              engine::Ref<engine::Transform> initializationPoint,
                                              std::shared_ptr<CarCustomData> carCustomData, bool destroyCurrent,
                                              std::shared_ptr<bool> succeeded) {
    IsLoadingCar = true;
    LoadingFlag flag{this};
    // Set to false up front, so each early exit below already reports failure and only a finished
    // build has to write true.
    if (succeeded) *succeeded = false;
    if (destroyCurrent && CurrentCar) {
        engine::Object::Destroy(CurrentCar.get());
        // Gone at the end of the frame; the handle must not outlive it, also when this build fails.
        CurrentCar = nullptr;
    }
    // Shared between both coroutines as the return channel. CreateCar fills it in its last step,
    // so an empty handle here means that the build stopped somewhere on the way.
    auto built = std::make_shared<engine::Ref<engine::GameObject>>();
    co_await CreateCar(std::move(carUid), spawnPoint, initializationPoint, std::move(carCustomData), built);
    IsLoadingCar = false;
    if (!*built) co_return;
    CurrentCar = built->get();
    if (succeeded) *succeeded = true;
}

engine::GameObject* CarSpawner::Template(const std::string& carUid) {
    auto cached = cachedCars.find(carUid);
    // An entry whose template is gone does not count as a hit; it is loaded again and overwritten
    // below.
    if (cached != cachedCars.end() && cached->second) return cached->second.get();
    const CarInfo* info = GameCars::GetCar(carUid);
    if (!info) {
        engine::Log::Error("[GarageCarSpawner] No such car, uid: " + carUid);
        return nullptr;
    }
    engine::GameObject* prefab = engine::Resources::LoadPrefab(info->Path);
    if (!prefab) {
        engine::Log::Error("[GarageCarSpawner] Could not find any GameObject at path = " + info->Path);
        return nullptr;
    }
    cachedCars[carUid] = prefab;
    return prefab;
}

engine::Coroutine CarSpawner::CreateCar(std::string carUid, engine::Ref<engine::Transform> spawnPoint,
                                        engine::Ref<engine::Transform> initializationPoint,
                                        std::shared_ptr<CarCustomData> carCustomData,
                                        std::shared_ptr<engine::Ref<engine::GameObject>> built) {
    engine::GameObject* prefab = Template(carUid);
    if (!prefab || !spawnPoint) {
        // Template has already logged a missing prefab, so only the missing spawn point is
        // reported here.
        if (prefab) engine::Log::Error("[GarageCarSpawner] The car \"" + carUid + "\" has no spawn point");
        IsLoadingCar = false;
        co_return;
    }
    // With an initialization point the car is assembled there and moved to the spawn point once
    // dressed; without one it is built directly at the spawn point.
    engine::Transform* first = initializationPoint ? initializationPoint.get() : spawnPoint.get();
    engine::Ref<engine::GameObject> car = engine::Instantiate(prefab, first->position(), first->rotation());
    if (!car) {
        IsLoadingCar = false;
        co_return;
    }
    // Gives the new object the rest of its first frame before its look is applied. The car is
    // tested after this and each later wait, because it may be destroyed in between; *built then
    // stays empty.
    co_await engine::WaitForEndOfFrame{};
    if (!car) co_return;
    LookOf(car.get(), carUid)->ApplySaveData(carCustomData ? carCustomData : CarCustomData::GetDefaultData(carUid));
    co_await engine::WaitForEndOfFrame{};
    co_await engine::WaitForEndOfFrame{};
    if (!car) co_return;
    engine::Rigidbody* body = BodyOf(car.get());
    // A kinematic body is not driven by forces or gravity, so physics does not push the car while
    // its transform is set. It stays that way until the end of the frame.
    if (body) body->isKinematic = true;
    engine::Transform* at = spawnPoint ? spawnPoint.get() : first;
    car->transform()->set_position(at->position());
    car->transform()->set_rotation(at->rotation());
    co_await engine::WaitForEndOfFrame{};
    if (!car) co_return;
    // The body is looked up again instead of reusing the pointer from before the wait, then handed
    // back to the simulation.
    if ((body = BodyOf(car.get()))) body->isKinematic = false;
    *built = car;
}

engine::Coroutine CarSpawner::CreateNetworkedCar(std::string carUid, std::shared_ptr<CarCustomData> carCustomData,
                                                 engine::Ref<engine::Transform> spawnPoint) {
    const CarInfo* info = GameCars::GetCar(carUid);
    if (!info) {
        engine::Log::Error("[GarageCarSpawner] No such car, uid" + carUid);
        IsLoadingCar = false;
        co_return;
    }
    if (!spawnPoint) {
        IsLoadingCar = false;
        co_return;
    }
    // Resolved before instantiation because the look is needed twice: it is serialized into the
    // creation data and applied to the local car afterwards.
    const std::shared_ptr<CarCustomData> look = carCustomData ? carCustomData : CarCustomData::GetDefaultData(carUid);
    engine::net::RoomRuntime* runtime = engine::net::RoomRuntime::Main();
    engine::Ref<engine::GameObject> car =
        runtime->Instantiate(info->Path, spawnPoint->position(), spawnPoint->rotation(), 0,
                             PlayerCarCreationData(*look, runtime->client().nick_name()));
    co_await engine::WaitForEndOfFrame{};
    if (!car) {
        engine::Log::Error("[CarSpawner]::CreateNetworkedCar() : Failed to apply car save data...");
        IsLoadingCar = false;
        co_return;
    }
    // The callback may run after this coroutine has finished, so it carries a Ref and touches the
    // flag only if the spawner still exists.
    engine::Ref<CarSpawner> self(this);
    LookOf(car.get(), carUid)->ApplySaveData(
        look,
        [self] {
            if (self) self->IsLoadingCar = false;
        },
        [] { engine::Log::Error("[CarSpawner]::CreateNetworkedCar() : Failed to apply car save data..."); });
}

}  // namespace XQ::VehicleController
