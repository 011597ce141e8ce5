/*
 * Hands out the map's spawn pairs by index or at random, and records the one chosen for the local
 * player in a static that stays after the scene's component is gone. Failed lookups log an error
 * and give an empty pair, so callers must check the points before using them.
 */
#include "game/Common/Util/PlayerSpawnPoints.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/math/Random.h"

namespace XQ::Common {

namespace {
void AddReset() {
    static bool added = false;
    if (added) return;
    added = true;
    engine::PlayerLoop::AddResetHook([] { PlayerSpawnPoints::ResetStatics(); });
}
}  // namespace

void PlayerSpawnPoints::Awake() {
    // Also called from SetActiveSpawnPoint, which can write the static in a scene where no
    // component ever woke.
    AddReset();
    Instancer::Awake();
}

void PlayerSpawnPoints::ResetStatics() {
    ActiveSpawnPoint = SpawnPoint{};
}

SpawnPoint PlayerSpawnPoints::GetSpawnPoint(int index) const {
    // The sign is tested before the cast, since -1 as size_t would become a huge index.
    if (index >= 0 && index < static_cast<int>(SpawnPoints.size()))
        return SpawnPoints[static_cast<size_t>(index)];
    engine::Log::Error("PlayerSpawnPoints::GetSpawnPoint: Index (" + std::to_string(index) +
                       ") out of range.");
    return {};
}

SpawnPoint PlayerSpawnPoints::GetRandomPoint() const {
    if (SpawnPoints.empty()) {
        engine::Log::Error("PlayerSpawnPoints::GetSpawnPoint: No spawn points available.");
        return {};
    }
    // The upper bound is exclusive: three points draw 0, 1 or 2. The empty case has returned above
    // because it has no index to draw.
    return SpawnPoints[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(SpawnPoints.size())))];
}

SpawnPoint PlayerSpawnPoints::SetActiveSpawnPoint(int index) {
    AddReset();
    PlayerSpawnPoints* points = Instance();
    if (!points) {
        engine::Log::Error("PlayerSpawnPoints::SetActiveSpawnPoint: the scene has no spawn points.");
        // Overwrites the earlier choice, so a pair from a previous map is not left active.
        ActiveSpawnPoint = {};
        return ActiveSpawnPoint;
    }
    ActiveSpawnPoint = points->GetSpawnPoint(index);
    return ActiveSpawnPoint;
}

}  // namespace XQ::Common
