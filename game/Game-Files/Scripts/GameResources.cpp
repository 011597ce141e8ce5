/*
 * Looks a badge up in the shared asset and hands out its picture.
 */
#include "game/Game-Files/Scripts/GameResources.h"

namespace {
constexpr int kLastBadge = 11;
}  // namespace

std::shared_ptr<engine::Sprite> GameResources::GetBadge(int badge) {
    GameResources* res = Instance();
    if (!res) return nullptr;
    // The sign test precedes the cast, since -1 as size_t would be huge. An empty slot also falls
    // through to the default.
    if (badge >= 0 && badge <= kLastBadge && static_cast<size_t>(badge) < res->PlayerBadges.size() &&
        res->PlayerBadges[static_cast<size_t>(badge)])
        return res->PlayerBadges[static_cast<size_t>(badge)];
    return res->DefaultPlayerBadge;
}
