/*
 * Empties the static listener list on each engine reset, through a hook registered during static
 * initialisation by resetHooked's initialiser.
 */
#include "game/Game-Files/Scripts/UI/Popups/InGameRewardedPopup.h"

#include "engine/core/PlayerLoop.h"

namespace {
const bool resetHooked = [] {
    engine::PlayerLoop::AddResetHook([] { InGameRewardedPopup::ResetStatics(); });
    return true;
}();
}  // namespace

void InGameRewardedPopup::ResetStatics() {
    InGameRewardedPopup::OnUserWatchedRewardedN2o.Clear();
}
