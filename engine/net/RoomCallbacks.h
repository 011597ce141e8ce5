#pragma once
// Receiver of the room client's notices. Several targets may be registered with one client; each
// gets every notice, on the main thread, from inside RoomClient::Service(). Override what you need.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/DisconnectCause.h"
#include "engine/net/RoomTypes.h"

namespace engine::net {

class NetworkView;

class RoomCallbacks {
public:
    virtual ~RoomCallbacks() = default;

    virtual void OnConnected() {}
    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(DisconnectCause) {}
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    // Changed listed rooms (the first notices after joining the lobby carry every listed room).
    // RoomClient::rooms_count() holds the service's total count of rooms.
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>&) {}

    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnJoinRandomFailed(std::int16_t /*code*/, const std::string& /*message*/) {}
    virtual void OnLeftRoom() {}

    // A player joined, or came back within the room's player time-to-live.
    virtual void OnPlayerEnteredRoom(const PlayerRef&) {}
    // A player left. is_inactive: he dropped and may still come back; a later notice with
    // is_inactive false follows when he is gone for good (time-to-live over).
    virtual void OnPlayerLeftRoom(const PlayerRef&) {}
    virtual void OnRoomPropertiesUpdate(const PropertyTable& /*changed*/) {}
    // The same notice with the actor number of the player who made the change, so keys that
    // only the master writes can be honoured from the master alone. Unless overridden it passes
    // the notice on to OnRoomPropertiesUpdate.
    virtual void OnRoomPropertiesUpdateBy(int /*sender_actor*/, const PropertyTable& changed) {
        OnRoomPropertiesUpdate(changed);
    }
    virtual void OnPlayerPropertiesUpdate(const PlayerRef&, const PropertyTable& /*changed*/) {}
    virtual void OnMasterClientSwitched(const PlayerRef& /*new_master*/) {}
    // The server refused a request other than create or join (a buffered call or a creation past
    // the room's bounds, say); `op` is its RoomOp number.
    virtual void OnRequestRefused(int /*op*/, std::int16_t /*code*/, const std::string& /*message*/) {}

    // A networked object created by another client (or replayed to a late joiner).
    virtual void OnNetworkObjectCreated(const std::shared_ptr<NetworkView>&) {}
    // A networked object destroyed by its owner, the master, with its owner, or by leaving the room.
    virtual void OnNetworkObjectDestroyed(const std::shared_ptr<NetworkView>&) {}
};

}  // namespace engine::net
