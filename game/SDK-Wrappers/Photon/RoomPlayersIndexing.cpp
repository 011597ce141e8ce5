/*
 * Keeps the local player's room index: Refresh walks the players in ascending actor number,
 * collects the indices already held and writes the smallest free one for the local player.
 * Joining, other players entering or leaving, and any change of "pI" run the walk again, so a
 * client that had to wait gets another try when something relevant happens. The room itself holds
 * the state, as player properties read through GetPlayerIndex; this component stores only a text
 * of the last walk. Once the local player has an index, a refresh just raises
 * OnPlayerNumberingChanged.
 */
#include "game/SDK-Wrappers/Photon/RoomPlayersIndexing.h"

#include <algorithm>
#include <set>

#include "engine/core/Object.h"
#include "game/SDK-Wrappers/Photon/PhotonInstance.h"

namespace XQ::Photon {

using engine::net::NetKind;
using engine::net::NetValue;
using engine::net::PlayerRef;
using engine::net::PropertyTable;
using engine::net::RoomClient;
using Instances = PhotonInstance<RoomPlayersIndexing>;

const XQ::Common::DebugLogger RoomPlayersIndexing::Logger("[RoomPlayersIndexing]:",
                                                           XQ::Common::DebugLogger::LoggingLevel::ErrorsOnly, true);

namespace {
// The initializer runs during static initialization and registers the reset hook, so listeners
// left from one run do not carry over into the next.
const bool kResetHooked = [] {
    engine::PlayerLoop::AddResetHook([] { RoomPlayersIndexing::ResetStatics(); });
    return true;
}();
}  // namespace

void RoomPlayersIndexing::ResetStatics() {
    (void)kResetHooked;
    OnPlayerNumberingChanged.Clear();
}

int RoomPlayersIndexingExtensions::GetPlayerIndex(const RoomClient& client, const PlayerRef& player) {
    if (!player) return -1;
    if (client.offline_mode()) return 0;
    if (!client.is_connected_and_ready()) return -1;
    auto it = player->custom_properties.find(RoomPlayersIndexing::RoomPlayerIndexedProp);
    // An index of another kind than one byte is no index.
    if (it == player->custom_properties.end() || !it->second.is(NetKind::Byte)) return -1;
    return it->second.as_byte();
}

int RoomPlayersIndexingExtensions::GetPlayerIndex(const PlayerRef& player) {
    return GetPlayerIndex(RoomPlayersIndexing::Instance()->runtime()->client(), player);
}

void RoomPlayersIndexingExtensions::SetPlayerIndex(RoomClient& client, const PlayerRef& player, int number) {
    if (!player || client.offline_mode()) return;
    // The range check must come before the cast to one byte: 256 would wrap to 0 and collide with
    // the holder of index 0.
    if (number < 0 || number > 255) {
        RoomPlayersIndexing::Logger.LogWarning("Setting invalid playerNumber: " + std::to_string(number) +
                                               " for: " + player->ToString());
        return;
    }
    if (!client.is_connected_and_ready()) {
        RoomPlayersIndexing::Logger.LogWarning(std::string("SetPlayerNumber was called in state: ") +
                                               client.state_name() + ". Not IsConnectedAndReady.");
        return;
    }
    // Skipping an equal value avoids a needless property update, which the callbacks would answer
    // with another refresh.
    if (GetPlayerIndex(client, player) == number) return;
    RoomPlayersIndexing::Logger.Log(" Set number " + std::to_string(number));
    // The value has to go out as one byte, because GetPlayerIndex takes any other kind for no
    // index and the walk would start over.
    client.SetPlayerProperties(player->actor_number, {{RoomPlayersIndexing::RoomPlayerIndexedProp,
                                                       NetValue(static_cast<std::uint8_t>(number))}});
}

void RoomPlayersIndexingExtensions::SetPlayerIndex(const PlayerRef& player, int number) {
    SetPlayerIndex(RoomPlayersIndexing::Instance()->runtime()->client(), player, number);
}

RoomPlayersIndexing* RoomPlayersIndexing::Instance() {
    return Instances::Get("[RoomPlayersIndexing]", [] { Logger.Log(" A new instance created."); });
}

void RoomPlayersIndexing::RefreshData() { Instance()->Refresh(); }

int RoomPlayersIndexing::GetPlayerIndex() {
    RoomClient& client = Instance()->runtime()->client();
    return RoomPlayersIndexingExtensions::GetPlayerIndex(client, client.local_player());
}

void RoomPlayersIndexing::Refresh() {
    RoomClient& client = runtime()->client();
    // Outside a ready room there is nothing to number; this return also skips the event at the
    // end, so listeners hear nothing.
    if (!client.is_connected_and_ready() || !client.in_room() || !client.current_room()) return;
    Logger.Log("RefreshData()");
    const PlayerRef me = client.local_player();
    // Only a player without an index walks. This also ends the cycle: the client's own "pI" change
    // comes back through OnPlayerPropertiesUpdate, finds an index here and goes straight to the
    // event.
    if (me && RoomPlayersIndexingExtensions::GetPlayerIndex(client, me) < 0) {
        const std::vector<PlayerRef> players = client.players();  // ascending actor number
        std::set<int> taken;
        std::string text = "all players: ";
        bool reachedMe = false;
        for (const PlayerRef& p : players) {
            const int index = RoomPlayersIndexingExtensions::GetPlayerIndex(client, p);
            if (reachedMe) {
                // Someone after us who already holds an index (back within the time-to-live)
                // keeps it: never hand out the same index twice.
                if (index >= 0) taken.insert(index);
                continue;
            }
            text += std::to_string(p->actor_number) + "=pNr:" + std::to_string(index) + ", ";
            if (p->actor_number == me->actor_number) {
                reachedMe = true;
                continue;
            }
            // Leaving the loop here keeps reachedMe false, so nothing is picked in this pass.
            // Picking now could choose the same number as the earlier player, who is still
            // choosing. Its "pI" change, or its leaving, triggers the next try.
            if (index < 0) break;  // wait until every player before us has an index
            taken.insert(index);
        }
        if (reachedMe) {
            // So does a player who dropped and may come back within the time-to-live.
            for (const auto& [actor, p] : client.current_room()->players)
                if (p->is_inactive) {
                    const int index = RoomPlayersIndexingExtensions::GetPlayerIndex(client, p);
                    if (index >= 0) taken.insert(index);
                }
            // The count only widens the search; the size of taken is what guarantees a free
            // number, since n held indices cannot fill the n + 1 candidates 0..n. With active
            // actors 1, 2 and 4 (us), where 1 holds 0, 2 holds 1 and dropped actor 3 holds 2,
            // taken is {0, 1, 2}, the loop may run to 6 and we get 3. If all of 0..255 are held,
            // no index is set.
            const int count = static_cast<int>(players.size());
            Logger.Log("players in the room: " + std::to_string(count));
            // Past the player count only when every lower index is held by someone.
            for (int i = 0; i <= std::min(count + static_cast<int>(taken.size()), 255); ++i)
                if (!taken.count(i)) {
                    RoomPlayersIndexingExtensions::SetPlayerIndex(client, me, i);
                    break;
                }
        }
        Logger.Log(text);
        Logger.Log(me->ToString() + " index " + std::to_string(RoomPlayersIndexingExtensions::GetPlayerIndex(client, me)));
        // The text ends at the local player or at the first earlier player without an index, for
        // example "1=pNr:0, 2=pNr:-1, ". A refresh that skips the walk leaves the old text in
        // place.
        PlayersIndices = text;
    }
    OnPlayerNumberingChanged.Invoke();
}

void RoomPlayersIndexing::Awake() {
    // An instance whose claim is refused stops here, neither kept across scenes nor refreshed.
    if (!Instances::Claim(this)) return;
    engine::Object::DontDestroyOnLoad(gameObject());
    // The component may be created when the client is already in a room, in which case
    // OnJoinedRoom is not there to start the first walk.
    Refresh();
}

void RoomPlayersIndexing::OnDestroy() { Instances::Release(this); }

void RoomPlayersIndexing::OnJoinedRoom() {
    Logger.Log("OnJoinRefresh()");
    Refresh();
}

void RoomPlayersIndexing::OnLeftRoom() {
    Logger.Log("OnLeftRoom(), Removing local player index form custom props.");
    // The index belongs to the room just left. If it stayed, the next Refresh in another room
    // would find a value of 0 or more, skip the walk and keep a number someone there may already
    // hold.
    runtime()->client().RemoveLocalPlayerPropertyLocally(RoomPlayerIndexedProp);
}

void RoomPlayersIndexing::OnPlayerEnteredRoom(const PlayerRef&) {
    Logger.Log("OnPlayerEnteredRoom()");
    Refresh();
}

void RoomPlayersIndexing::OnPlayerLeftRoom(const PlayerRef&) {
    Logger.Log("OnPlayerLeftRoom()");
    Refresh();
}

void RoomPlayersIndexing::OnPlayerPropertiesUpdate(const PlayerRef& player, const PropertyTable& changed) {
    std::string keys;
    for (const auto& [key, value] : changed) keys += (keys.empty() ? "" : ", ") + key;
    Logger.Log("OnPlayerPropertiesUpdate(), target player (userid:" + (player ? player->user_id : std::string()) +
               ", actorNr:" + std::to_string(player ? player->actor_number : 0) + "), changed props: " + keys);
    // Other property changes cannot alter the numbering, so they do not raise the event.
    if (changed.count(RoomPlayerIndexedProp)) Refresh();
}

}  // namespace XQ::Photon
