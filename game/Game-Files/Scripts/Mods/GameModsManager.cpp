#include "game/Game-Files/Scripts/Mods/GameModsManager.h"

#include "game/Common/Util/CachedAsset.h"

namespace {
XQ::Common::CachedAsset<GameModsManager>& Cache() {
    static XQ::Common::CachedAsset<GameModsManager> cache(GameModsManager::kResourceName,
                                                          "[XQ] FETAL: GameModsManager object NOT Found !!!");
    return cache;
}
}  // namespace

GameModsManager* GameModsManager::Instance() {
    return Cache().Get();
}
void GameModsManager::SetInstance(std::shared_ptr<GameModsManager> asset) {
    Cache().Set(std::move(asset));
}

bool GameModsManager::HasMapScene(std::string_view sceneName) {
    if (sceneName.empty()) return false;
    if (GameModsManager* mods = Instance())
        for (const GameMod& mod : mods->Mods)
            if (mod.MapScene == sceneName) return true;
    return false;
}
