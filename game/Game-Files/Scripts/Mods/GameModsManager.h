#pragma once
// The mode catalogue, resource "Game-Mods": the maps the online modes are played in. Only what
// the game flow reads so far.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Resources.h"

class GameModsManager : public engine::ScriptableObject {
public:
    static constexpr const char* kResourceName = "Game-Mods";

    struct GameMod {
        std::string MapScene;
        ENGINE_FIELDS(MapScene)
    };
    std::vector<GameMod> Mods;
    ENGINE_FIELDS(Mods)

    // The asset; null (with an error log) while "Game-Mods" is missing.
    static GameModsManager* Instance();
    static void SetInstance(std::shared_ptr<GameModsManager> asset);
    // Whether a mode is played in that map scene.
    static bool HasMapScene(std::string_view sceneName);
};
