#pragma once
// What the game reads of the room server's answers beyond the plain notices, kept in one place:
// which refusal codes of a join mean the PIN (the room's join secret) was not accepted.
#include <cstdint>

#include "engine/net/RoomProtocol.h"

namespace XQ::Photon {

struct RoomServiceRules {
    // A wrong secret, or the server holding back a player who tried too many.
    static bool IsPinRefusal(std::int16_t code) {
        using engine::net::RoomError;
        return code == static_cast<std::int16_t>(RoomError::WrongSecret) ||
               code == static_cast<std::int16_t>(RoomError::TooManyTries);
    }
};

}  // namespace XQ::Photon
