#include "game/Game-Files/Scripts/GameResources.h"

#include "game/Common/Util/CachedAsset.h"

namespace {
XQ::Common::CachedAsset<GameResources>& Cache() {
    static XQ::Common::CachedAsset<GameResources> cache(GameResources::kResourceName,
                                                        "[XQ] FETAL: GameResources object NOT Found !!!");
    return cache;
}
constexpr int kLastBadge = 11;
}  // namespace

GameResources* GameResources::Instance() {
    return Cache().Get();
}
void GameResources::SetInstance(std::shared_ptr<GameResources> asset) {
    Cache().Set(std::move(asset));
}
void GameResources::ResetStatics() {
    Cache().Reset();
}

std::shared_ptr<engine::Sprite> GameResources::GetBadge(int badge) {
    GameResources* res = Instance();
    if (!res) return nullptr;
    if (badge >= 0 && badge <= kLastBadge && static_cast<size_t>(badge) < res->PlayerBadges.size() &&
        res->PlayerBadges[static_cast<size_t>(badge)])
        return res->PlayerBadges[static_cast<size_t>(badge)];
    return res->DefaultPlayerBadge;
}
