#pragma once
// The badge pictures, resource "Game-Resources": the default badge and one picture per badge
// value (Badge_1 = 0 to Badge_12 = 11).
#include <memory>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/render/Sprite.h"
#include "game/Common/Util/CachedAsset.h"

class GameResources : public XQ::Common::SharedAsset<GameResources> {
public:
    static constexpr const char* kResourceName = "Game-Resources";
    static constexpr const char* kMissingError = "[XQ] FETAL: GameResources object NOT Found !!!";

    std::shared_ptr<engine::Sprite> DefaultPlayerBadge;
    // Indexed by badge value.
    std::vector<std::shared_ptr<engine::Sprite>> PlayerBadges;
    ENGINE_FIELDS(DefaultPlayerBadge, PlayerBadges)

    // The picture of a badge value. Badge values also arrive from other players, so anything
    // outside 0..11, or past the pictures the asset holds, shows the default badge.
    static std::shared_ptr<engine::Sprite> GetBadge(int badge);
};
