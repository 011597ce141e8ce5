#pragma once
// The mode catalogue, resource "Game-Mods": the maps the online modes are played in. Only what
// the game flow reads so far.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Resources.h"
#include "game/Common/Util/CachedAsset.h"

class GameModsManager : public XQ::Common::SharedAsset<GameModsManager> {
public:
    static constexpr const char* kResourceName = "Game-Mods";
    static constexpr const char* kMissingError = "[XQ] FETAL: GameModsManager object NOT Found !!!";

    struct GameMod {
        std::string MapScene;
        ENGINE_FIELDS(MapScene)
    };
    std::vector<GameMod> Mods;
    ENGINE_FIELDS(Mods)

    // Whether a mode is played in that map scene.
    static bool HasMapScene(std::string_view sceneName);
};
