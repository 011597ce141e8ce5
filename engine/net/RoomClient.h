#pragma once
// Client of the room service. Network I/O (keep-alive, time-outs, clock sync) runs on a worker
// thread of each client; everything the game sees (state, room, players, views, callbacks) is
// touched on the main thread only, inside Service(), which the frame loop calls once per frame.
// Received messages wait in an inbox until Service() runs; while the message queue is paused
// they stay there, in order, and arrive when it resumes.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/DisconnectCause.h"
#include "engine/net/NetValue.h"
#include "engine/net/NetworkView.h"
#include "engine/net/RoomCallbacks.h"
#include "engine/net/RoomProtocol.h"
#include "engine/net/RoomTypes.h"

namespace engine::net {

enum class ClientState {
    Disconnected,
    Connecting,         // transport connecting
    Authenticating,     // transport up, waiting for the server's welcome
    ConnectedToMaster,  // ready: may join the lobby or a room
    JoiningLobby,
    JoinedLobby,
    Joining,  // create, join, join-random or rejoin in flight
    Joined,
    Leaving,
    Disconnecting,
};
const char* ClientStateName(ClientState state);

struct ConnectSettings {
    std::string host = "127.0.0.1";
    std::uint16_t port = kDefaultRoomPort;
    std::string game_version;  // clients of different versions never meet
    std::string app_id;
};

class RoomClient {
public:
    RoomClient();
    ~RoomClient();  // drops the connection without notices
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // --- settings (read at Connect) ---
    int disconnect_timeout_ms() const { return disconnect_timeout_ms_; }
    void set_disconnect_timeout_ms(int ms) { disconnect_timeout_ms_ = ms; }
    // How long the connection is kept alive while the application is in the background.
    int keep_alive_in_background_ms() const { return keep_alive_in_background_ms_; }
    void set_keep_alive_in_background_ms(int ms);
    void set_application_paused(bool paused);
    const std::string& game_version() const { return settings_.game_version; }
    const std::string& nick_name() const { return nick_name_; }
    void set_nick_name(const std::string& nick);  // also sent to the room when in one
    // The local user id; the server assigns one at connect when it is empty.
    const std::string& user_id() const { return user_id_; }
    void set_user_id(const std::string& id) { user_id_ = id; }
    bool offline_mode() const { return offline_mode_; }
    void set_offline_mode(bool on) { offline_mode_ = on; }
    // How often per second the states written since the last send leave (newest per view).
    int send_rate() const { return send_rate_; }
    void set_send_rate(int per_second);
    // How often per second the views this client controls write their state.
    int serialization_rate() const { return serialization_rate_; }
    void set_serialization_rate(int per_second);
    // The clock that paces the two rates, in seconds; the local steady clock when unset. The
    // scene runtime hands in the frame clock, so states follow the frames stepped.
    void set_time_source(std::function<double()> now) { time_source_ = std::move(now); }
    WireLimits& limits() { return limits_; }

    // --- connection ---
    // Starts connecting; false when already connected or connecting.
    bool Connect(const ConnectSettings& settings);
    // Ends the connection; OnDisconnected(cause) follows. Tests may pass any cause.
    void Disconnect(DisconnectCause cause = DisconnectCause::ClientLogic);
    // Delivers what arrived and writes due state streams. Main thread, once per frame.
    void Service();

    ClientState state() const { return state_; }
    const char* state_name() const { return ClientStateName(state_); }
    bool is_connected() const;
    bool is_connected_and_ready() const;
    bool in_lobby() const { return state_ == ClientState::JoinedLobby; }
    bool in_room() const { return state_ == ClientState::Joined && room_ != nullptr; }
    double server_time() const;

    // --- message queue ---
    bool message_queue_running() const { return queue_running_; }
    void set_message_queue_running(bool running) { queue_running_ = running; }

    // --- lobby ---
    bool JoinLobby();
    bool LeaveLobby();
    int rooms_count() const { return rooms_count_; }
    const std::map<std::string, RoomInfo>& lobby_rooms() const { return lobby_rooms_; }

    // --- rooms --- (each answers whether the request was sent)
    bool CreateRoom(const std::string& name, const RoomOptions& options);
    bool JoinRoom(const std::string& name, const std::string& secret = "");
    // Matches open, visible rooms without a secret whose lobby properties hold every expected
    // value and (unless 0) whose maximum is expected_max_players.
    bool JoinRandomRoom(const PropertyTable& expected, std::uint8_t expected_max_players);
    // Back into the last room after a drop, under the same actor number (within its time-to-live).
    bool RejoinRoom();
    bool LeaveRoom(bool become_inactive = false);

    const Room* current_room() const { return room_.get(); }
    PlayerRef local_player() const;
    PlayerRef master_client() const;
    bool is_master_client() const;
    std::vector<PlayerRef> players() const;  // active players, ascending actor number
    PlayerRef next_player(int actor) const;
    PlayerRef player(int actor) const;

    bool SetRoomProperties(const PropertyTable& changes);
    bool SetPlayerProperties(int actor, const PropertyTable& changes);  // the server allows only one's own
    bool SetLocalPlayerProperties(const PropertyTable& changes);
    // Removes a key from the local player's table here only; nothing is sent.
    void RemoveLocalPlayerPropertyLocally(const std::string& key);
    bool SetScore(int score);
    // Accepted by the server from the master, or from the master's next player for himself once
    // the server has had no game message from the master for its master-silence time.
    bool SetMasterClient(int actor);
    // Accepted by the server from the master only.
    bool SetRoomOpen(bool open);
    bool SetRoomVisible(bool visible);

    // --- views and networked objects ---
    // A view with an id that is the same on every client (1..499); controlled by the master.
    std::shared_ptr<NetworkView> AddSceneView(int view_id);
    void RemoveSceneView(int view_id);
    // Creates a networked object owned by the local player; the others get OnNetworkObjectCreated.
    std::shared_ptr<NetworkView> Instantiate(const std::string& resource_path, Vec3 position, Quat rotation,
                                             std::uint8_t group = 0, ValueList creation_data = {});
    // The same, owned by the room and controlled by the master (master only).
    std::shared_ptr<NetworkView> InstantiateRoomObject(const std::string& resource_path, Vec3 position,
                                                       Quat rotation, std::uint8_t group = 0,
                                                       ValueList creation_data = {});
    // Owner or master only. The local copy goes at once, without a notice.
    bool Destroy(int view_id);
    std::shared_ptr<NetworkView> FindView(int view_id) const;
    // The actor who writes the view's state: its owner while he is in the room, else the master.
    int ControllerOf(const NetworkView& view) const;
    // Asked about every networked object another client creates, before anyone hears of it; a
    // refused one is logged and dropped here (its later calls and states find no view).
    void set_creation_filter(std::function<bool(const NetworkView&)> accept) { creation_filter_ = std::move(accept); }
    const std::map<int, std::shared_ptr<NetworkView>>& views() const { return views_; }

    bool Rpc(int view_id, const std::string& method, RpcTarget target, const ValueList& args = {});
    bool RpcTo(int view_id, const std::string& method, int actor, const ValueList& args = {});

    // --- notices ---
    void AddCallbackTarget(RoomCallbacks* target);
    void RemoveCallbackTarget(RoomCallbacks* target);

    // --- tests ---
    // Sends raw bytes as they are (malformed-input tests).
    bool SendRaw(const std::vector<std::uint8_t>& bytes, std::uint8_t channel = kReliableChannel);
    std::size_t inbox_size() const;

private:
    struct Worker;
    struct Inbound;

    bool Send(const class WireWriter& w, std::uint8_t channel = kReliableChannel);
    bool Ready() const { return is_connected_and_ready(); }
    void Dispatch(Inbound& in);
    void HandlePacket(class WireReader& r);
    void OnJoinedRoomPacket(class WireReader& r);
    void OnRoomList(class WireReader& r);
    void OnOpFailed(class WireReader& r);
    void OnInstantiated(class WireReader& r);
    void ApplyTable(PropertyTable& into, const PropertyTable& changes) const;
    void ResetRoom(bool notify_destroyed);
    void RefreshOwnership();
    void WriteStreams(double now);
    static bool NextTick(double& next, double now, int rate);
    void InvokeRpc(const RpcCall& call);
    std::shared_ptr<NetworkView> MakeObject(bool room_object, const std::string& path, Vec3 pos, Quat rot,
                                            std::uint8_t group, ValueList data);
    int AllocateViewId(bool room_object) const;
    template <class F>
    void Emit(F&& f);

    ConnectSettings settings_;
    int disconnect_timeout_ms_ = 50000;
    int keep_alive_in_background_ms_ = 200000;
    std::string nick_name_;
    std::string user_id_;
    bool offline_mode_ = false;
    int send_rate_ = 10;
    int serialization_rate_ = 10;
    std::function<double()> time_source_;
    WireLimits limits_;
    bool queue_running_ = true;

    ClientState state_ = ClientState::Disconnected;
    ClientState state_before_join_ = ClientState::ConnectedToMaster;
    int rooms_count_ = 0;
    std::map<std::string, RoomInfo> lobby_rooms_;
    std::unique_ptr<Room> room_;
    int local_actor_ = 0;
    std::string last_room_;
    std::string rejoin_token_;
    std::map<int, std::shared_ptr<NetworkView>> views_;
    double next_serialize_ = 0;
    double next_send_ = 0;
    std::map<int, ValueList> pending_states_;  // written, waiting for the next send
    std::vector<RoomCallbacks*> targets_;
    std::function<bool(const NetworkView&)> creation_filter_;

    std::shared_ptr<Worker> worker_;
};

}  // namespace engine::net
