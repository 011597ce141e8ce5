#pragma once
// The player's saved record. This holds the fields the game uses so far; the rest of the
// record joins it as the game grows.
#include <string>

#include "engine/core/Reflection.h"

class PlayerData {
public:
    PlayerData() = default;

    std::string UserName;
    int UserNameChangedAllowed = 1;
    bool InitialUserNameSet = false;
    ENGINE_FIELDS(UserName, UserNameChangedAllowed, InitialUserNameSet)
};
