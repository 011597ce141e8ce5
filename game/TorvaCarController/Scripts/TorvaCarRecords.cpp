/*
 * Loads the shared recordings asset on demand and registers one reset hook, which drops the cached
 * pointer when the player loop resets.
 */
#include "game/TorvaCarController/Scripts/TorvaCarRecords.h"

#include "engine/core/PlayerLoop.h"

TorvaCarRecords* TorvaCarRecords::Instance() {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        engine::PlayerLoop::AddResetHook([] { ResetStatics(); });
    }
    if (!instance) instance = engine::Resources::Load<TorvaCarRecords>("QVR_Records");
    return instance.get();
}
