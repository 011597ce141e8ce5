#include "game/Networking/NetworkSession.h"

#include "engine/net/RoomClient.h"
#include "game/Common/Util/PerRun.h"

namespace XQ::Photon {

namespace {
engine::net::RoomClient*& Current() {
    static XQ::Common::PerRun<engine::net::RoomClient*> client;
    return client.get();
}
}  // namespace

engine::net::RoomClient* NetworkSession::Client() {
    return Current();
}
void NetworkSession::SetClient(engine::net::RoomClient* client) {
    Current() = client;
}
void NetworkSession::ResetStatics() {
    Current() = nullptr;
}

bool NetworkSession::InRoom() {
    return Current() && Current()->in_room();
}

void NetworkSession::SetMessageQueueRunning(bool running) {
    if (Current()) Current()->set_message_queue_running(running);
}

void NetworkSession::SetOfflineMode(bool offline) {
    if (Current()) Current()->set_offline_mode(offline);
}

bool NetworkSession::Instantiate(const std::string& resourcePath, const engine::Vector3& position,
                                 const engine::Quaternion& rotation) {
    if (!InRoom()) return false;
    auto view = Current()->Instantiate(resourcePath, {position.x, position.y, position.z},
                                       {rotation.x, rotation.y, rotation.z, rotation.w});
    return view != nullptr;
}

}  // namespace XQ::Photon
