/*
 * Passes the master role on when the master falls silent, using one counter with two meanings. On
 * the master it measures the time since the last heartbeat was sent; on the next player it
 * measures the silence since the last one was heard. Other players leave it alone, and a change of
 * master presets it for the new roles.
 */
#include "game/SDK-Wrappers/Photon/PhotonMasterClientSwitcher.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/NetworkViewComponent.h"

namespace XQ::Photon {

using engine::net::PlayerRef;
using engine::net::RoomClient;

void PhotonMasterClientSwitcher::CheckNetworkLag(const engine::net::RpcInfo& info) {
    RoomClient& client = runtime()->client();
    const PlayerRef master = client.master_client();
    // A late heartbeat from a former master must not reset the counter, or it would hide the
    // silence of the current one.
    if (!master || info.sender_actor != master->actor_number) {
        engine::Log::Warning("[PhotonMasterClientSwitcher] Heartbeat from actor " + std::to_string(info.sender_actor) +
                             ", who is not the master, ignored");
        return;
    }
    lastSavedTimeStamp = 0.0f;
}

void PhotonMasterClientSwitcher::Update() { Tick(engine::Time::deltaTime()); }

void PhotonMasterClientSwitcher::Tick(float dt) {
    RoomClient& client = runtime()->client();
    if (!client.in_room() || client.offline_mode()) return;
    const PlayerRef me = client.local_player();
    const PlayerRef master = client.master_client();
    if (!me || !master) return;
    if (client.is_master_client()) {
        lastSavedTimeStamp += dt;
        // With frames of 0.4 s the counter reads 0.4, 0.8, 1.2, so the heartbeat goes out at 1.2
        // s. The count then restarts from zero and the extra 0.2 s is dropped.
        if (lastSavedTimeStamp > masterClientHearBeatTimeout) {
            lastSavedTimeStamp = 0.0f;
            const PlayerRef next = client.next_player(me->actor_number);
            auto* view = GetComponent<engine::net::NetworkViewComponent>();
            if (next && view) view->RPCTo("CheckNetworkLag", next->actor_number);
        }
        return;
    }
    // Heartbeats held in a paused message queue are not silence.
    if (!client.message_queue_running()) return;
    const PlayerRef heir = client.next_player(master->actor_number);
    // Only one player may count towards a takeover, so several clients do not claim the role
    // together. With actors 1, 2 and 5 and master 5, that player is 1.
    if (!heir || heir->actor_number != me->actor_number) return;
    lastSavedTimeStamp += dt;
    if (lastSavedTimeStamp > kTakeOverAfter) {
        // Restarting the count keeps the request from being repeated every frame; if the master
        // does not change, it is made again after another two seconds.
        lastSavedTimeStamp = 0.0f;
        client.SetMasterClient(me->actor_number);
    }
}

void PhotonMasterClientSwitcher::OnMasterClientSwitched(const PlayerRef& newMaster) {
    RoomClient& client = runtime()->client();
    const PlayerRef me = client.local_player();
    if (!me || !newMaster) return;
    if (newMaster->actor_number == me->actor_number) {
        // Starting at the timeout makes the new master send on its next counted frame: 1.0 plus
        // 0.02 already exceeds 1.0.
        lastSavedTimeStamp = masterClientHearBeatTimeout;
        return;
    }
    const PlayerRef heir = client.next_player(newMaster->actor_number);
    if (heir && heir->actor_number == me->actor_number) lastSavedTimeStamp = kWaitAfterSwitch;
}

}  // namespace XQ::Photon
