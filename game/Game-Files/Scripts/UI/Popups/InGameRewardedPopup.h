#pragma once
// The in-game rewarded offers. So far only the hook raised when the player watched the
// rewarded advert for double nitrous; the popup itself grows here.
#include "game/Common/DataTypes/Callbacks.h"

class InGameRewardedPopup {
public:
    static inline XQ::VoidCallback OnUserWatchedRewardedN2o;

    // No listeners (also run by the engine reset).
    static void ResetStatics();
};
