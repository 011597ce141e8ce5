#pragma once
// Connects the game to the room service and joins its lobby, and turns the connection's notices
// into static events for the screens. The game's own room client is the one of this
// component's runtime (the engine's main runtime unless set otherwise). The first instance
// survives scene loads; a later one removes itself.
//
//   XQ::Photon::PhotonManager::Connected += [] { ... };
//   XQ::Photon::PhotonManager::Connect("XQB");
#include <string>

#include "engine/net/RoomRuntime.h"
#include "game/Common/DataTypes/Callbacks.h"
#include "game/Common/Util/DebugLogger.h"

namespace XQ::Photon {

class PhotonManager : public engine::net::RoomCallbacksBehaviour {
    ENGINE_COMPONENT(PhotonManager)
public:
    static constexpr int kDisconnectTimeoutMs = 50000;
    static constexpr int kBackgroundKeepAliveMs = 200000;

    static inline XQ::VoidCallback Connected;
    static inline XQ::VoidCallback ConnectionLost;
    static inline XQ::VoidCallback Disconnected;
    static inline XQ::VoidCallback JoinedLobby;
    static inline XQ::VoidCallback LeftLobby;

    static const XQ::Common::DebugLogger DebugLogger;

    // Join the lobby as soon as the client reaches the master server.
    bool AutoJoinLobby = true;
    ENGINE_FIELDS(AutoJoinLobby)

    // The registered instance; else the first in the loaded scenes; else a new "[Photon-Manager]".
    static PhotonManager* Instance();
    // The game's room client (the instance's).
    static engine::net::RoomClient& Client();

    static bool IsConnected();
    // Connects with the connection settings under this game version; nothing (one log line)
    // when already connected.
    static void Connect(const std::string& gameVersion);
    static void Disconnect();

    // The same on this instance's client (several players in one process).
    void ConnectHere(const std::string& gameVersion);

    void Awake() override;
    void OnDestroy() override;

    void OnConnected() override;
    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnLeftLobby() override;
    void OnDisconnected(engine::net::DisconnectCause cause) override;

    // Forgets every handler of the static events (also run by the engine reset).
    static void ResetStatics();
};

}  // namespace XQ::Photon
