#include "game/Game-Files/Scripts/GameResources.h"

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"

namespace {

std::shared_ptr<GameResources>& Cached() {
    static std::shared_ptr<GameResources> cached;
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { cached.reset(); });
        return true;
    }();
    (void)hooked;
    return cached;
}

}  // namespace

GameResources* GameResources::Instance() {
    auto& cached = Cached();
    if (!cached) {
        cached = engine::Resources::Load<GameResources>("Game-Resources");
        if (!cached) engine::Log::Error("[XQ] FETAL: GameInstance object NOT Found !!!");
    }
    return cached.get();
}

void GameResources::ResetStatics() { Cached().reset(); }
