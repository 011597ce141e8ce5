#include "game/Game-Files/Scripts/Mods/GameModsManager.h"

// An empty name is refused first, otherwise it would match a mod whose MapScene was left empty.
bool GameModsManager::HasMapScene(std::string_view sceneName) {
    if (sceneName.empty()) return false;
    if (GameModsManager* mods = Instance())
        for (const GameMod& mod : mods->Mods)
            if (mod.MapScene == sceneName) return true;
    return false;
}
