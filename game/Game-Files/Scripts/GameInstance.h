#pragma once
// The map list, resource "Game-Instance": every map scene the game can load.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/render/Sprite.h"
#include "game/Common/Util/CachedAsset.h"
#include "game/Common/Util/Localization/LocalizedString.h"

class GameInstance : public XQ::Common::SharedAsset<GameInstance> {
public:
    static constexpr const char* kResourceName = "Game-Instance";
    static constexpr const char* kMissingError = "[XQ] FETAL: GameInstance object NOT Found !!!";

    struct MapInfo {
        std::string MapSceneName;  // what GameManager::SelectedMap and the room property "L" carry
        std::shared_ptr<engine::Sprite> PreviewImg;
        XQ::LocalizedString MapName;
        bool Locked = false;  // starts locked in the map selection
        ENGINE_FIELDS(MapSceneName, PreviewImg, MapName, Locked)
    };

    std::vector<MapInfo> Maps;
    ENGINE_FIELDS(Maps)

    // The preview of the first map with that scene name, or null.
    static std::shared_ptr<engine::Sprite> GetMapPreview(std::string_view sceneName);
    // A map's scene name drawn uniformly; nothing when there are no maps.
    static std::optional<std::string> GetRandomMap();
    // Whether the scene name is one of the maps.
    static bool HasMap(std::string_view sceneName);
};
