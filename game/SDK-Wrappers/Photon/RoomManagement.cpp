/*
 * Creates, joins and lists rooms through the room client and passes its callbacks on as static
 * events. Each static request goes to the registered instance, and its return value is only the
 * immediate answer; success or failure follows later through an event. Room list updates are
 * merged into a cache keyed by room name, which RoomsCount and RoomsList read. The room and player
 * callbacks are forwarded without keeping any player state here.
 */
#include "game/SDK-Wrappers/Photon/RoomManagement.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "game/SDK-Wrappers/Photon/PhotonInRoomManager.h"
#include "game/SDK-Wrappers/Photon/PhotonInstance.h"
#include "game/SDK-Wrappers/Photon/RoomServiceRules.h"

namespace XQ::Photon {

using engine::net::NetValue;
using engine::net::PlayerRef;
using engine::net::PropertyTable;
using engine::net::RoomInfo;
using Instances = PhotonInstance<RoomManagement>;
using Keys = RoomPropertyKeys;

// At the errors-only level the ordinary log lines below stay silent by default, including those
// that give the reason for a failed create or join.
const XQ::Common::DebugLogger RoomManagement::DebugLogger("[RoomManagement] : ",
                                                           XQ::Common::DebugLogger::LoggingLevel::ErrorsOnly, true);

namespace {
// Added during static initialisation, so event handlers are dropped at a reset even if no instance
// was ever made.
const bool kResetHooked = [] {
    engine::PlayerLoop::AddResetHook([] { RoomManagement::ResetStatics(); });
    return true;
}();

std::string Failure(const char* what, std::int16_t code, const std::string& message) {
    return std::string(what) + ", returnCode = " + std::to_string(code) + ", message = " + message + ".";
}
}  // namespace

void RoomManagement::ResetStatics() {
    (void)kResetHooked;
    RoomListUpdated.Clear();
    JoinedRoom.Clear();
    FailedToJoinRoom.Clear();
    JoinRandomFailed.Clear();
    RoomCreated.Clear();
    FailedToCreateRoom.Clear();
    NewPlayerEntered.Clear();
    PlayerLeft.Clear();
    RoomPropsUpdated.Clear();
    PlayerPropsChanged.Clear();
    MasterClientSwitched.Clear();
    LeftRoom.Clear();
    WrongPin.Clear();
}

// PhotonInRoomManager uses the same object name. That causes no mix-up, because the lookup goes by
// component type and the name only labels a newly made object.
RoomManagement* RoomManagement::Instance() { return Instances::Get("[Rooms-Manager]"); }

int RoomManagement::RoomsCount() { return static_cast<int>(Instance()->cachedRoomList.size()); }

std::vector<RoomInfo> RoomManagement::RoomsList() {
    std::vector<RoomInfo> out;
    // The rooms are copied out, so a later list update does not disturb a caller that is still
    // walking the result.
    for (const auto& [name, room] : Instance()->cachedRoomList) out.push_back(room);
    return out;
}

bool RoomManagement::CreateRoom(const RoomProperty& roomProperty) { return Instance()->Create(roomProperty); }
bool RoomManagement::JoinRoom(const std::string& roomName, const std::string& pin) {
    return Instance()->Join(roomName, pin);
}
bool RoomManagement::JoinRandomRoom() { return Instance()->JoinRandom(); }

bool RoomManagement::Create(const RoomProperty& r) {
    // With an empty PIN the join secret below would be empty, just as for a public room, while the
    // room's properties still called it private. Such a request is refused before anything is
    // sent.
    if (r.IsPrivate && r.Pin.empty()) {
        DebugLogger.LogError("CreateRoom(), a private room needs a PIN: " + r.ToString());
        return false;
    }
    engine::net::RoomOptions o;
    // The byte on the wire holds 0..255; a larger maximum is held at 255 rather than wrapped.
    o.max_players = static_cast<std::uint8_t>(std::clamp<std::int32_t>(r.PlayersMaxCount, 0, 255));
    o.custom_properties = {
        {Keys::Name, NetValue(r.Name)},
        {Keys::CreatorName, NetValue(r.CreatorName)},
        {Keys::UniqueId, NetValue(r.RoomUniqueId)},
        {Keys::Map, NetValue(r.MapSceneName)},
        {Keys::Private, NetValue(r.IsPrivate)},
        {Keys::GameVersion, NetValue(engine::Application::version())},
    };
    // These are the properties the lobby shows to players outside the room. OnRoomListUpdate skips
    // a room without the unique id, so dropping that key here would keep new rooms out of every
    // client's list.
    o.lobby_properties = {Keys::Name, Keys::CreatorName, Keys::UniqueId, Keys::Map, Keys::Private, Keys::GameVersion};
    // The server checks the PIN at every join and lists the room as locked without showing it.
    o.join_secret = r.IsPrivate ? r.Pin : std::string();
    o.publish_user_id = true;
    o.delete_null_properties = true;
    // A player who drops out stays in the room as inactive for this long before being removed for
    // good.
    o.player_ttl_ms = kPlayerTtlMs;
    // Zero keeps nothing alive: the room closes as soon as it is empty.
    o.empty_room_ttl_ms = 0;
    o.is_visible = true;
    o.is_open = true;
    o.cleanup_cache_on_leave = true;
    o.broadcast_props_to_all = true;
    // The service knows the room by its unique id in decimal, so id 4711 becomes the room "4711".
    // JoinRoom needs that text, not the display name stored under Keys::Name.
    return runtime()->client().CreateRoom(std::to_string(r.RoomUniqueId), o);
}

bool RoomManagement::Join(const std::string& roomName, const std::string& pin) {
    return runtime()->client().JoinRoom(roomName, pin);
}

bool RoomManagement::JoinRandom() {
    // The filter matches rooms marked as not private, since a random join has no PIN to offer.
    return runtime()->client().JoinRandomRoom({{Keys::Private, NetValue(false)}}, kRandomRoomMaxPlayers);
}

// The result of Claim can be ignored, as no further set-up depends on it.
void RoomManagement::Awake() { Instances::Claim(this); }
void RoomManagement::OnDestroy() { Instances::Release(this); }

void RoomManagement::OnRoomListUpdate(const std::vector<RoomInfo>& rooms) {
    DebugLogger.Log("OnRoomListUpdate(). Rooms count: " + std::to_string(runtime()->client().rooms_count()));
    std::vector<RoomInfo> added, removed, updated;
    // The incoming list is treated as a set of changes: a cached room that is not mentioned stays
    // in the cache.
    for (const RoomInfo& room : rooms) {
        auto id = room.custom_properties.find(Keys::UniqueId);
        if (id == room.custom_properties.end()) continue;
        if (!id->second.is(engine::net::NetKind::Int)) {
            DebugLogger.LogError("OnRoomListUpdate(), room " + BoundPlayerText(room.name) +
                                 " dropped: its \"ruid\" is not an integer");
            continue;
        }
        // A hidden room is handled like a closed one. It is reported as removed even if it was
        // never cached, so handlers must accept names they do not know.
        if (!room.is_visible || room.removed_from_list) {
            cachedRoomList.erase(room.name);
            removed.push_back(room);
        } else if (auto it = cachedRoomList.find(room.name); it != cachedRoomList.end()) {
            // The whole entry is replaced, so nothing of the room's earlier properties lingers in
            // the cache.
            it->second = room;
            updated.push_back(room);
        } else {
            cachedRoomList.emplace(room.name, room);
            added.push_back(room);
        }
    }
    // The cache is already up to date at this point, so a handler may call RoomsList(). The event
    // is raised even when all three lists are empty.
    RoomListUpdated.Invoke(added, removed, updated);
}

void RoomManagement::OnCreatedRoom() {
    DebugLogger.Log("OnCreatedRoom()");
    RoomCreated.Invoke();
}

void RoomManagement::OnCreateRoomFailed(std::int16_t code, const std::string& message) {
    DebugLogger.Log(Failure("OnCreateRoomFailed()", code, message));
    // The event carries no reason; the code and message go only to the log line above.
    FailedToCreateRoom.Invoke();
}

void RoomManagement::OnJoinedRoom() {
    DebugLogger.Log("OnJoinedRoom()");
    // A flag left over from an earlier room (its disconnect never reached an in-room manager)
    // must not silence a real loss of connection in this one.
    PhotonInRoomManager::DisconnectedIntentionally = false;
    JoinedRoom.Invoke();
}

void RoomManagement::OnJoinRoomFailed(std::int16_t code, const std::string& message) {
    DebugLogger.Log(Failure("OnJoinRoomFailed()", code, message));
    // A refused PIN raises WrongPin in place of FailedToJoinRoom, so a screen that must react to
    // every failed join has to listen to both.
    if (RoomServiceRules::IsPinRefusal(code))
        WrongPin.Invoke();
    else
        FailedToJoinRoom.Invoke();
}

void RoomManagement::OnJoinRandomFailed(std::int16_t code, const std::string& message) {
    DebugLogger.Log(Failure("OnJoinRandomFailed()", code, message));
    JoinRandomFailed.Invoke();
}

void RoomManagement::OnLeftRoom() {
    DebugLogger.Log("OnLeftRoom()");
    LeftRoom.Invoke();
}

// These calls are passed on unfiltered, whereas the events of the same name in PhotonInRoomManager
// fire only when its registry changes.
void RoomManagement::OnPlayerEnteredRoom(const PlayerRef& player) { NewPlayerEntered.Invoke(player); }
void RoomManagement::OnPlayerLeftRoom(const PlayerRef& player) { PlayerLeft.Invoke(player); }
void RoomManagement::OnRoomPropertiesUpdate(const PropertyTable& changed) { RoomPropsUpdated.Invoke(changed); }
void RoomManagement::OnPlayerPropertiesUpdate(const PlayerRef& player, const PropertyTable& changed) {
    PlayerPropsChanged.Invoke(player, changed);
}
void RoomManagement::OnMasterClientSwitched(const PlayerRef& newMaster) { MasterClientSwitched.Invoke(newMaster); }

}  // namespace XQ::Photon
