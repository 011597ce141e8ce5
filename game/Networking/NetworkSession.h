#pragma once
// The room connection as the game flow sees it: whether the player is in a room, the message
// queue and the offline switch, and creating the player's networked objects, all on the game's
// room runtime.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace XQ::Photon {

class NetworkSession {
public:
    static bool InRoom();
    static void SetMessageQueueRunning(bool running);
    static void SetOfflineMode(bool offline);
    // A networked object owned by the local player (interest group 0, no creation data), built
    // here and on every other client; null, with a log line, when the room refuses it.
    static engine::GameObject* Instantiate(const std::string& resourcePath, const engine::Vector3& position,
                                           const engine::Quaternion& rotation);
};

}  // namespace XQ::Photon
