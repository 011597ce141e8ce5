/*
 * Hands out one cached asset, and on the first call registers a hook that drops the cache when the
 * player loop resets.
 */
#include "game/TorvaCarController/Scripts/TorvaCarChangableWheels.h"

#include "engine/core/PlayerLoop.h"

TorvaCarChangableWheels* TorvaCarChangableWheels::Instance() {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        engine::PlayerLoop::AddResetHook([] { ResetStatics(); });
    }
    if (!instance) instance = engine::Resources::Load<TorvaCarChangableWheels>("TorvaCarChangableWheels");
    return instance.get();
}
