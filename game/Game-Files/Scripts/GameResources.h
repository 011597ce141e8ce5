#pragma once
// The game's resource asset "Game-Resources", loaded once on first use. It holds the pictures
// other screens show; more entries join it as the game grows.
#include <memory>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/render/Sprite.h"

class GameResources : public engine::ScriptableObject {
public:
    std::shared_ptr<engine::Sprite> DefaultPlayerBadge;
    // Indexed by badge number.
    std::vector<std::shared_ptr<engine::Sprite>> PlayerBadges;
    ENGINE_FIELDS(DefaultPlayerBadge, PlayerBadges)

    // The cached asset; null with an error log when "Game-Resources" is missing.
    static GameResources* Instance();
    static void ResetStatics();
};
