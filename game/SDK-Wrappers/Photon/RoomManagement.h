#pragma once
// Creates, joins and lists the free-roam rooms and turns the room notices into static events
// for the screens. The lobby's rooms are cached by name; a listed room without "ruid" (a mode
// room) is never shown here. One per scene: not kept across scene loads.
//
//   RoomManagement::JoinedRoom += [] { ... };
//   RoomManagement::CreateRoom(RoomProperty("Kelvo's", "Kelvo", 4711, 1, 6, "Map-1", true, "1234"));
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/net/RoomRuntime.h"
#include "game/Common/DataTypes/Callbacks.h"
#include "game/Common/Util/DebugLogger.h"
#include "game/SDK-Wrappers/Photon/RoomProperty.h"

namespace XQ::Photon {

class RoomManagement : public engine::net::RoomCallbacksBehaviour {
    ENGINE_COMPONENT(RoomManagement)
public:
    static constexpr std::int32_t kPlayerTtlMs = 10000;
    static constexpr std::uint8_t kRandomRoomMaxPlayers = 5;

    static inline RoomListUpdate RoomListUpdated;
    static inline XQ::VoidCallback JoinedRoom;
    static inline XQ::VoidCallback FailedToJoinRoom;
    static inline XQ::VoidCallback JoinRandomFailed;
    static inline XQ::VoidCallback RoomCreated;
    static inline XQ::VoidCallback FailedToCreateRoom;
    static inline PhotonPlayerCallback NewPlayerEntered;
    static inline PhotonPlayerCallback PlayerLeft;
    static inline PhotonPropsCallback RoomPropsUpdated;
    static inline PhotonPlayerPropsCallback PlayerPropsChanged;
    static inline PhotonPlayerCallback MasterClientSwitched;
    static inline XQ::VoidCallback LeftRoom;
    // A join by name refused for its PIN (wrong, or too many wrong tries); raised in place of
    // FailedToJoinRoom, so the lobby can ask again in its PIN panel.
    static inline XQ::VoidCallback WrongPin;

    static const XQ::Common::DebugLogger DebugLogger;

    std::map<std::string, engine::net::RoomInfo> cachedRoomList;

    // The registered instance; else the first in the loaded scenes; else a new "[Rooms-Manager]".
    static RoomManagement* Instance();

    static int RoomsCount();
    static std::vector<engine::net::RoomInfo> RoomsList();
    // A free-roam room named by its unique id; the result arrives as RoomCreated and JoinedRoom,
    // or FailedToCreateRoom. A private room's PIN becomes its join secret. False when the
    // request could not be sent (or a private room has no PIN).
    static bool CreateRoom(const RoomProperty& roomProperty);
    // Joins by name (the unique id as decimal text), with the PIN for a private room.
    static bool JoinRoom(const std::string& roomName, const std::string& pin = "");
    // A random public room of five.
    static bool JoinRandomRoom();

    // The same on this instance's client (several players in one process).
    bool Create(const RoomProperty& roomProperty);
    bool Join(const std::string& roomName, const std::string& pin = "");
    bool JoinRandom();

    void Awake() override;
    void OnDestroy() override;

    void OnRoomListUpdate(const std::vector<engine::net::RoomInfo>& rooms) override;
    void OnCreatedRoom() override;
    void OnCreateRoomFailed(std::int16_t code, const std::string& message) override;
    void OnJoinedRoom() override;
    void OnJoinRoomFailed(std::int16_t code, const std::string& message) override;
    void OnJoinRandomFailed(std::int16_t code, const std::string& message) override;
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const engine::net::PlayerRef& player) override;
    void OnPlayerLeftRoom(const engine::net::PlayerRef& player) override;
    void OnRoomPropertiesUpdate(const engine::net::PropertyTable& changed) override;
    void OnPlayerPropertiesUpdate(const engine::net::PlayerRef& player,
                                  const engine::net::PropertyTable& changed) override;
    void OnMasterClientSwitched(const engine::net::PlayerRef& newMaster) override;

    static void ResetStatics();
};

}  // namespace XQ::Photon
