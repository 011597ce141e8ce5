/*
 * Drives one room client from connection to lobby and sorts its callbacks into static events. The
 * static calls find or create the registered instance and use its runtime's client, while
 * ConnectHere works on the client of the component it is called on. With AutoJoinLobby set,
 * reaching the master server only leads to a lobby request, and Connected waits until the lobby is
 * joined. When the connection ends, the cause decides between Disconnected, ConnectionLost and a
 * log line alone.
 */
#include "game/SDK-Wrappers/Photon/PhotonManager.h"

#include <memory>

#include "engine/core/Object.h"
#include "engine/net/RoomConnectionSettings.h"
#include "game/SDK-Wrappers/Photon/PhotonInstance.h"

namespace XQ::Photon {

using engine::net::DisconnectCause;
using Instances = PhotonInstance<PhotonManager>;

const XQ::Common::DebugLogger PhotonManager::DebugLogger("[PhotonManager] : ",
                                                          XQ::Common::DebugLogger::LoggingLevel::ErrorsOnly, true);

namespace {
const bool kResetHooked = [] {
    engine::PlayerLoop::AddResetHook([] { PhotonManager::ResetStatics(); });
    return true;
}();
}  // namespace

void PhotonManager::ResetStatics() {
    (void)kResetHooked;
    // The events are static and outlive the components, so handlers from before a reset would
    // still be called if they were not dropped here.
    Connected.Clear();
    ConnectionLost.Clear();
    Disconnected.Clear();
    JoinedLobby.Clear();
    LeftLobby.Clear();
}

PhotonManager* PhotonManager::Instance() { return Instances::Get("[Photon-Manager]"); }

// Going through Instance() means that even a plain query such as IsConnected() can create the
// manager's scene object.
engine::net::RoomClient& PhotonManager::Client() { return Instance()->runtime()->client(); }

bool PhotonManager::IsConnected() { return Client().is_connected(); }

void PhotonManager::Connect(const std::string& gameVersion) { Instance()->ConnectHere(gameVersion); }

void PhotonManager::ConnectHere(const std::string& gameVersion) {
    engine::net::RoomRuntime* rt = runtime();
    engine::net::RoomClient& client = rt->client();
    // The state check also catches a client that is still connecting or disconnecting, when
    // is_connected() alone could be false. A second start is then ignored.
    if (client.is_connected() || client.state() != engine::net::ClientState::Disconnected) {
        DebugLogger.Log("Connect(), Already connected.");
        return;
    }
    client.set_disconnect_timeout_ms(kDisconnectTimeoutMs);
    DebugLogger.Log("Connect(), using game version: " + gameVersion);
    // The service matches only clients of the same game version.
    auto settings = std::make_shared<engine::net::RoomConnectionSettings>(rt->settings());
    // The version goes on a fresh copy, so the runtime's earlier settings object stays as it was.
    // The copy must be in place before Connect() is called below.
    settings->app_version = gameVersion;
    rt->set_settings(settings);
    // A start that fails is only logged; this method raises no event for it.
    if (!rt->Connect()) DebugLogger.LogError("Connect(), the connection could not be started.");
}

void PhotonManager::Disconnect() {
    DebugLogger.Log("Disconnect()");
    // This only asks the client to disconnect. The screens hear of it when OnDisconnected runs
    // with the cause None or ClientLogic.
    Client().Disconnect();
}

void PhotonManager::Awake() {
    // Both the kept instance and a duplicate set the keep-alive, as the client is shared.
    runtime()->client().set_keep_alive_in_background_ms(kBackgroundKeepAliveMs);
    // Claim also accepts a component whose runtime differs from the registered one's, so that
    // component survives scene loads too.
    if (Instances::Claim(this)) engine::Object::DontDestroyOnLoad(gameObject());
}

void PhotonManager::OnDestroy() { Instances::Release(this); }

void PhotonManager::OnConnected() { DebugLogger.Log("OnConnected()."); }

void PhotonManager::OnConnectedToMaster() {
    DebugLogger.Log("OnConnectedToMaster().");
    if (!AutoJoinLobby) {
        Connected.Invoke();
        return;
    }
    DebugLogger.Log("OnConnectedToMaster(), Calling JoinLobby().");
    engine::net::RoomClient& client = runtime()->client();
    if (!client.is_connected_and_ready() || client.in_lobby()) return;
    // Offline mode makes no lobby request, so JoinedLobby is raised here instead of in
    // OnJoinedLobby.
    if (client.offline_mode())
        JoinedLobby.Invoke();
    else
        client.JoinLobby();
}

void PhotonManager::OnJoinedLobby() {
    DebugLogger.Log("OnJoinedLobby().");
    // Without AutoJoinLobby, Connected was already raised at the master server and is not
    // repeated. With it, Connected handlers run before JoinedLobby handlers.
    if (AutoJoinLobby) Connected.Invoke();
    JoinedLobby.Invoke();
}

void PhotonManager::OnLeftLobby() {
    DebugLogger.Log("OnLeftLobby().");
    LeftLobby.Invoke();
}

void PhotonManager::OnDisconnected(DisconnectCause cause) {
    const std::string line = std::string("OnDisconnected() : Cause: ") + engine::net::DisconnectCauseName(cause) + ".";
    switch (cause) {
        case DisconnectCause::None:
        case DisconnectCause::ClientLogic:
            Disconnected.Invoke();
            return;
        case DisconnectCause::NameLookupFailed:
        case DisconnectCause::InvalidServerAddress:
            // No screen hears of these; the error line keeps a bad server address from passing unseen.
            DebugLogger.LogError(line);
            return;
        case DisconnectCause::OperationLimit:
        case DisconnectCause::DisconnectMessage:
        case DisconnectCause::ApplicationQuit:
            DebugLogger.Log(line);
            return;
        // A full service writes two error lines and then counts as a lost connection, through the
        // fall-through below.
        case DisconnectCause::MaxUsersReached:
            DebugLogger.LogError("Max CCU Reached !!");
            [[fallthrough]];
        default:
            DebugLogger.LogError(line);
            ConnectionLost.Invoke();
            return;
    }
}

}  // namespace XQ::Photon
