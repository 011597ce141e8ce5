#pragma once
// The map's places for the player (a character point and a car point each) and the pair
// chosen for the local player, which outlives the map scene that held it.
//
//   auto pair = XQ::Common::PlayerSpawnPoints::SetActiveSpawnPoint(roomIndex);
//   if (pair.CarPoint) car->transform()->set_position(pair.CarPoint->position());
#include <vector>

#include "engine/core/Registry.h"
#include "game/Common/DataTypes/SpawnPoint.h"
#include "game/Common/Util/Instancer.h"

namespace XQ::Common {

class PlayerSpawnPoints : public Instancer<PlayerSpawnPoints> {
public:
    ENGINE_COMPONENT(PlayerSpawnPoints)

    static inline SpawnPoint ActiveSpawnPoint;
    std::vector<SpawnPoint> SpawnPoints;
    ENGINE_FIELDS(SpawnPoints)

    // The pair at `index`, or the empty pair (and an error log).
    SpawnPoint GetSpawnPoint(int index) const;
    SpawnPoint GetRandomPoint() const;
    // ActiveSpawnPoint = the scene's pair at `index` (the empty pair when out of range or when
    // the scene has no spawn points).
    static SpawnPoint SetActiveSpawnPoint(int index);

    void Awake() override;
    static void ResetStatics();
};

}  // namespace XQ::Common
