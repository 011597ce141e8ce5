#pragma once
// The game's one connection to the room service, as the game flow sees it: whether the player
// is in a room, the message queue and the offline switch, and creating the player's networked
// objects. The connection manager sets the client when it connects; until then (and offline)
// there is none and every call is a no-op.
#include <string>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine::net {
class RoomClient;
}

namespace XQ::Photon {

class NetworkSession {
public:
    static engine::net::RoomClient* Client();
    static void SetClient(engine::net::RoomClient* client);

    static bool InRoom();
    static void SetMessageQueueRunning(bool running);
    static void SetOfflineMode(bool offline);
    // Announces a networked object owned by the local player (interest group 0, no creation
    // data). The scene object itself is built from the same template by the caller.
    static bool Instantiate(const std::string& resourcePath, const engine::Vector3& position,
                            const engine::Quaternion& rotation);

    static void ResetStatics();
};

}  // namespace XQ::Photon
