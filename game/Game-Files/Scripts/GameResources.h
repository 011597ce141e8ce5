#pragma once
// The badge pictures, resource "Game-Resources": the default badge and one picture per badge
// value (Badge_1 = 0 to Badge_12 = 11).
#include <memory>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/render/Sprite.h"

class GameResources : public engine::ScriptableObject {
public:
    static constexpr const char* kResourceName = "Game-Resources";

    std::shared_ptr<engine::Sprite> DefaultPlayerBadge;
    // Indexed by badge value.
    std::vector<std::shared_ptr<engine::Sprite>> PlayerBadges;
    ENGINE_FIELDS(DefaultPlayerBadge, PlayerBadges)

    // The asset; null (with an error log) while "Game-Resources" is missing; every read retries.
    static GameResources* Instance();
    static void SetInstance(std::shared_ptr<GameResources> asset);
    // The picture of a badge value. Badge values also arrive from other players, so anything
    // outside 0..11, or past the pictures the asset holds, shows the default badge.
    static std::shared_ptr<engine::Sprite> GetBadge(int badge);
    static void ResetStatics();
};
