/*
 * Tracks who is in the room and which character each of them owns, in two maps keyed by actor
 * number. Awake fills the player map from a room already joined. After that the enter and leave
 * callbacks change the map first and raise their event second, so a handler that reads the list
 * sees the new state. A lost connection takes its own path: OnDisconnected weighs the cause and
 * the static flag, then a popup or, failing that, a direct load leads back to the main menu.
 */
#include "game/SDK-Wrappers/Photon/PhotonInRoomManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/Common/UI/PopUps.h"
#include "game/Common/Util/Localization/LocalizedString.h"
#include "game/Common/Util/Localization/Translation.h"
#include "game/Firebase/AnalyticsMan.h"
#include "game/Game-Files/Scripts/GameUtil.h"
#include "game/SDK-Wrappers/Photon/PhotonInstance.h"

namespace XQ::Photon {

using engine::net::DisconnectCause;
using engine::net::NetKind;
using engine::net::NetValue;
using engine::net::PlayerRef;
using engine::net::PropertyTable;
using Instances = PhotonInstance<PhotonInRoomManager>;

namespace {
// The hook is added during static initialisation, so a reset clears the static flag and callback
// even when no manager has been created.
const bool kResetHooked = [] {
    engine::PlayerLoop::AddResetHook([] { PhotonInRoomManager::ResetStatics(); });
    return true;
}();
}  // namespace

void PhotonInRoomManager::ResetStatics() {
    (void)kResetHooked;
    DisconnectedIntentionally = false;
    LoadMainMenuAfterDisconnection = nullptr;
}

std::vector<engine::Color> PhotonInRoomManager::DefaultColors() {
    // Ten well-apart hues: as many as the largest room the lobby offers.
    return {{0.95f, 0.26f, 0.21f, 1}, {0.13f, 0.59f, 0.95f, 1}, {0.30f, 0.69f, 0.31f, 1}, {1.00f, 0.76f, 0.03f, 1},
            {0.61f, 0.15f, 0.69f, 1}, {0.00f, 0.74f, 0.83f, 1}, {1.00f, 0.34f, 0.13f, 1}, {0.80f, 0.86f, 0.22f, 1},
            {0.91f, 0.12f, 0.39f, 1}, {0.47f, 0.33f, 0.28f, 1}};
}

PhotonInRoomManager* PhotonInRoomManager::Instance() { return Instances::Get("[Rooms-Manager]"); }

// The result is a copy in ascending actor number, because the map is ordered by that key. A caller
// can walk it while players enter or leave.
std::vector<PlayerRef> PhotonInRoomManager::GetPlayerList() const {
    std::vector<PlayerRef> out;
    out.reserve(PlayerList.size());
    for (const auto& [actor, p] : PlayerList) out.push_back(p);
    return out;
}

void PhotonInRoomManager::AddPlayerCharacter(int actorNumber, PlayerCharacter* character) {
    auto it = playerCharacterList.find(actorNumber);
    // An entry whose reference tests empty counts as free, so a later character of the same owner
    // can take its place.
    if (it != playerCharacterList.end() && it->second) return;  // the first registration stays
    playerCharacterList[actorNumber] = character;
}

PhotonInRoomManager::PlayerCharacter* PhotonInRoomManager::GetPlayerCharacter(int actorNumber) const {
    auto it = playerCharacterList.find(actorNumber);
    return it == playerCharacterList.end() ? nullptr : it->second.get();
}

int PhotonInRoomManager::GetPlayerBadge(const PlayerRef& player) const {
    if (!player || runtime()->client().offline_mode()) return -1;
    auto it = player->custom_properties.find(PlayerSelectedBadge);
    if (it == player->custom_properties.end() || !it->second.is(NetKind::Int)) return -1;
    const int badge = it->second.as_int();
    return badge < kMinBadge || badge > kMaxBadge ? -1 : badge;
}

bool PhotonInRoomManager::SetPlayerBadge(const PlayerRef& player, int badge) {
    engine::net::RoomClient& client = runtime()->client();
    if (!player || client.offline_mode()) return false;
    // The value -1 passes this check, so "no badge" is stored as an ordinary value. A badge of 12
    // is refused here, before anything is sent.
    if (badge < kMinBadge || badge > kMaxBadge) {
        engine::Log::Warning("[PhotonInRoomManager] No badge " + std::to_string(badge) + "; not set");
        return false;
    }
    return client.SetLocalPlayerProperties({{PlayerSelectedBadge, NetValue(static_cast<std::int32_t>(badge))}});
}

engine::Color PhotonInRoomManager::ColorOf(int roomIndex) const {
    if (Colors.empty()) return {1, 1, 1, 1};
    // With the ten default colours, index 9 gives the last one, while 10 and -1 both give the
    // first. The empty list is handled above because front() needs at least one element.
    if (roomIndex < 0 || roomIndex >= static_cast<int>(Colors.size())) return Colors.front();
    return Colors[static_cast<std::size_t>(roomIndex)];
}

void PhotonInRoomManager::Awake() {
    // A false answer means this component is a duplicate already marked for destruction, so it
    // must not fill a list or announce one.
    if (!Instances::Claim(this)) return;
    engine::net::RoomClient& client = runtime()->client();
    if (client.in_room())
        for (const PlayerRef& p : client.players()) PlayerList.emplace(p->actor_number, p);
    // This is raised outside a room as well, with an empty list, so listeners cannot take it as a
    // sign that a room was joined.
    PlayerListReady.Invoke(GetPlayerList());
}

void PhotonInRoomManager::OnDestroy() { Instances::Release(this); }

void PhotonInRoomManager::OnPlayerEnteredRoom(const PlayerRef& player) {
    // A player already registered, for instance by Awake, is not announced a second time.
    if (!player || PlayerList.count(player->actor_number)) return;
    PlayerList.emplace(player->actor_number, player);
    NewPlayerEntered.Invoke(player);
}

void PhotonInRoomManager::OnPlayerLeftRoom(const PlayerRef& player) {
    if (!player) return;
    // The event fires only if the player was registered. The character is erased afterwards, so a
    // PlayerLeft handler can still fetch it with GetPlayerCharacter.
    if (PlayerList.erase(player->actor_number)) PlayerLeft.Invoke(player);
    playerCharacterList.erase(player->actor_number);
}

void PhotonInRoomManager::OnPlayerPropertiesUpdate(const PlayerRef& player, const PropertyTable& changed) {
    // The registry holds the newest handle, so readers of the list see the new properties.
    if (player && PlayerList.count(player->actor_number)) PlayerList[player->actor_number] = player;
    PlayerPropertiesUpdate.Invoke(player, changed);
}

bool PhotonInRoomManager::ShowsPopupFor(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::ClientLogic:
        // The causes that raise no connection event stay silent here too.
        case DisconnectCause::NameLookupFailed:
        case DisconnectCause::InvalidServerAddress:
        case DisconnectCause::OperationLimit:
        case DisconnectCause::DisconnectMessage:
        case DisconnectCause::ApplicationQuit:
            return false;
        // Causes not named above, MaxUsersReached among them, show the popup, so a cause added to
        // the engine later is announced rather than hidden.
        default:
            return true;
    }
}

void PhotonInRoomManager::OnDisconnected(DisconnectCause cause) {
    if (!ShowsPopupFor(cause) || DisconnectedIntentionally) {
        // The flag covers a single disconnection. It is used up here even when the cause alone
        // would have kept the popup away, and the next loss is judged afresh.
        DisconnectedIntentionally = false;
        return;
    }
    ShowDisconnectionPopup();
}

void PhotonInRoomManager::ShowDisconnectionPopup() {
    const XQ::LocalizedString message("لقد انقطع الاتصال مع خادم اللعبة!", "Lost connection to game server!");
    // The button may be pressed long after this call, when the manager is already gone. The
    // callback therefore holds a reference it can test instead of a bare pointer.
    engine::Ref<PhotonInRoomManager> self(this);
    auto back = [self] {
        if (LoadMainMenuAfterDisconnection) {
            LoadMainMenuAfterDisconnection();
        } else if (self) {
            // The load goes on when this scene's manager goes away with the scene.
            self->StartCoroutine(GameUtil::LoadScene(kMainMenuScene, engine::LoadSceneMode::Single, false, true,
                                                     kDisconnectionPlacement, true));
        } else {
            // Without a manager there is nothing to run the coroutine on, so the scene is loaded
            // directly and the placement is not used.
            engine::SceneManager::LoadScene(kMainMenuScene);
        }
    };
    const bool shown = PopUps::ShowSingleBttnPopup(XQ::Translation::GetFixed("error"), message.GetValueFixed(), back,
                                                   XQ::Translation::GetFixed("ok"), false);
    XQ::AnalyticsMan::LogEvent(kDisconnectionEvent);
    // Without a popup to press, the player would stay in a dead game: go back at once.
    if (!shown) back();
}

}  // namespace XQ::Photon
