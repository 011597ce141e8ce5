/*
 * Forwards each call to the main room runtime or its client and keeps no state of its own.
 */
#include "game/Networking/NetworkSession.h"

#include "engine/net/RoomRuntime.h"

namespace XQ::Photon {

namespace {
// Fetched on every call instead of being stored, so no stale client is held. A main runtime must
// exist before any of these methods is used.
engine::net::RoomClient& Client() {
    return engine::net::RoomRuntime::Main()->client();
}
}  // namespace

bool NetworkSession::InRoom() {
    return Client().in_room();
}
void NetworkSession::SetMessageQueueRunning(bool running) {
    Client().set_message_queue_running(running);
}
void NetworkSession::SetOfflineMode(bool offline) {
    Client().set_offline_mode(offline);
}

engine::GameObject* NetworkSession::Instantiate(const std::string& resourcePath,
                                                const engine::Vector3& position,
                                                const engine::Quaternion& rotation) {
    return engine::net::RoomRuntime::Main()->Instantiate(resourcePath, position, rotation);
}

}  // namespace XQ::Photon
