/*
 * Runs the client side of a room session over ENet. A worker thread owns the socket and exchanges
 * packets with the client through an inbox and an outbox under one mutex. Service() drains the
 * inbox on the caller's thread, decodes each packet, updates state, room, players and views, then
 * notifies the targets. Requests go the other way: they check the state, encode a message and
 * queue it, and the server's answer usually completes the change. Connect() comes first, and
 * Service() must run regularly, because apart from clock samples nothing received takes effect
 * without it.
 */
#include "engine/net/RoomClient.h"

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/Log.h"
#include "engine/net/Enet.h"
#include "engine/net/ServerClock.h"
#include "engine/net/WireReader.h"
#include "engine/net/WireWriter.h"

namespace engine::net {

const char* ClientStateName(ClientState state) {
    switch (state) {
        case ClientState::Disconnected:
            return "Disconnected";
        case ClientState::Connecting:
            return "Connecting";
        case ClientState::Authenticating:
            return "Authenticating";
        case ClientState::ConnectedToMaster:
            return "ConnectedToMaster";
        case ClientState::JoiningLobby:
            return "JoiningLobby";
        case ClientState::JoinedLobby:
            return "JoinedLobby";
        case ClientState::Joining:
            return "Joining";
        case ClientState::Joined:
            return "Joined";
        case ClientState::Leaving:
            return "Leaving";
        case ClientState::Disconnecting:
            return "Disconnecting";
    }
    // Reached only for a value that matches none of the cases above, such as one made by a cast.
    return "Unknown";
}

// ---------------------------------------------------------------------------------------------
// The network thread of one client.

struct RoomClient::Inbound {
    // Packet uses bytes, Disconnected uses cause, and Connected carries neither.
    enum Kind { Connected, Packet, Disconnected } kind = Packet;
    std::vector<std::uint8_t> bytes;
    DisconnectCause cause = DisconnectCause::None;
};

// What the network thread and the client share. The thread has no pointer back to the client, so
// everything it needs is copied in by Connect() or passed through the guarded fields.
struct RoomClient::Worker {
    // Set before the thread starts.
    std::string host;
    std::uint16_t port = 0;
    int timeout_ms = 50000;
    std::size_t max_packet = 0;
    std::vector<std::uint8_t> hello;

    // Fed by the network thread with each time reply and read by the client through server_time().
    ServerClock clock;
    std::thread thread;
    // Set by the destructor alone; an ordinary Disconnect() goes through the disconnect field
    // instead.
    std::atomic<bool> stop{false};

    std::mutex mutex;  // guards everything below
    // Filled by the network thread and emptied by Service(), in order of arrival.
    std::deque<Inbound> inbox;
    // Pairs of channel and encoded message.
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> outbox;
    // Empty until Disconnect() asks for an end; the cause goes to the server and comes back in the
    // final notice.
    std::optional<DisconnectCause> disconnect;
    bool app_paused = false;
    // Local clock seconds at which the pause began; it has a meaning only while app_paused is
    // true.
    double paused_since = 0;
    int keep_alive_ms = 200000;

    void Push(Inbound in) {
        std::lock_guard lock(mutex);
        inbox.push_back(std::move(in));
    }
    void PushDisconnected(DisconnectCause cause) {
        Inbound in;
        in.kind = Inbound::Disconnected;
        in.cause = cause;
        Push(std::move(in));
    }
    static void SendPacket(ENetPeer* peer, std::uint8_t channel, const std::uint8_t* data, std::size_t size) {
        // Without a flag ENet sends unreliably but in sequence: a packet may be lost, and one
        // overtaken by a newer packet is discarded.
        ENetPacket* p =
            enet_packet_create(data, size, channel == kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0);
        // ENet owns the packet only after a successful send, so a refused one must be freed here.
        if (enet_peer_send(peer, channel, p) != 0) enet_packet_destroy(p);
    }
    void Run();
};

// Body of the network thread: sets up the host, then loops over stop, outbox, disconnect request,
// pause limit and ENet events. Each way out except stop pushes exactly one Disconnected notice,
// which is what lets the client reach the Disconnected state and connect again.
void RoomClient::Worker::Run() {
    if (!EnsureEnet()) return PushDisconnected(DisconnectCause::Exception);
    ENetAddress address{};
    // A literal IP address is tried first and needs no lookup. The second call may block on name
    // resolution, which holds up this thread and not the caller of Connect().
    if (enet_address_set_host_ip(&address, host.c_str()) != 0 &&
        enet_address_set_host(&address, host.c_str()) != 0)
        return PushDisconnected(DisconnectCause::NameLookupFailed);
    if (port == 0) return PushDisconnected(DisconnectCause::InvalidServerAddress);
    address.port = port;
    // No address makes this a host that accepts no incoming connections; it has room for one peer,
    // and the zeros leave the bandwidth unlimited.
    ENetHost* h = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!h) return PushDisconnected(DisconnectCause::Exception);
    // The limit counts for sending too: enet_peer_send fails for a larger packet, and SendPacket()
    // then drops it.
    h->maximumPacketSize = max_packet;
    // The last argument reaches the server with its connect event, so the protocol version is
    // known there before the hello arrives.
    ENetPeer* peer = enet_host_connect(h, &address, kChannelCount, kRoomProtocolVersion);
    if (!peer) {
        enet_host_destroy(h);
        return PushDisconnected(DisconnectCause::Exception);
    }
    auto timeout = static_cast<enet_uint32>(std::max(100, timeout_ms));
    // The zero keeps ENet's default retry limit. With a timeout of 50000 ms, unanswered reliable
    // data can end the connection after 5 s at the earliest and does so after 50 s at the latest.
    enet_peer_timeout(peer, 0, std::min<enet_uint32>(timeout, 5000), timeout);
    // Pings let a dead link show even when nothing else is sent. A timeout of 1000 ms gives a ping
    // each 250 ms, 100 ms gives the floor of 50, and 50000 ms the ceiling of 500.
    enet_peer_ping_interval(peer, std::clamp<enet_uint32>(timeout / 4, 50, 500));

    bool connected = false;
    double next_time_request = 0;
    int time_requests = 0;
    // Sends our local time; the reply brings it back next to the server's time, so no list of open
    // requests is needed.
    auto send_time_request = [&](double now) {
        WireWriter w(RoomOp::TimeRequest, 1);
        w.Double(now);
        SendPacket(peer, kReliableChannel, reinterpret_cast<const std::uint8_t*>(w.data()), w.size());
        // Counted before the delay is chosen: requests 1 to 7 set the next one 0.03 s later, and
        // from the 8th on the gap is 1 s.
        ++time_requests;
        // A quick burst first for a good estimate, then a slow refresh.
        next_time_request = now + (time_requests < 8 ? 0.03 : 1.0);
    };

    while (true) {
        // The destructor is waiting in join(), so the peer is dropped without a goodbye and
        // without a notice, which nobody would read.
        if (stop) {
            enet_peer_reset(peer);
            break;
        }
        std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> out;
        std::optional<DisconnectCause> quit;
        bool background_expired = false;
        double now = ServerClock::LocalSeconds();
        {
            // The lock covers only the swap and a few reads, so the client's calls do not wait
            // while packets are handed to ENet.
            std::lock_guard lock(mutex);
            if (connected) out.swap(outbox);  // requests wait for the transport
            quit = disconnect;
            // With keep_alive_ms at 200000 the connection is given up once the pause has lasted
            // more than 200 s.
            if (app_paused && (now - paused_since) * 1000.0 > keep_alive_ms) background_expired = true;
        }
        if (connected)
            for (auto& [channel, bytes] : out) SendPacket(peer, channel, bytes.data(), bytes.size());
        if (quit) {
            if (connected) {
                // The cause travels as ENet's disconnect data, in the same numbering that the
                // DISCONNECT event below turns back into a cause.
                enet_peer_disconnect(peer, static_cast<enet_uint32>(*quit));
                ENetEvent ev;
                // Gives the server up to about 0.3 s to acknowledge, serviced in steps of at most
                // 10 ms, so that closing stays short even on a dead link.
                double until = ServerClock::LocalSeconds() + 0.3;
                bool done = false;
                while (!done && ServerClock::LocalSeconds() < until && enet_host_service(h, &ev, 10) >= 0) {
                    // Messages that arrive during the goodbye are not wanted, but each received
                    // packet is ours to free.
                    if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
                    if (ev.type == ENET_EVENT_TYPE_DISCONNECT) done = true;
                }
                if (!done) enet_peer_reset(peer);
            } else {
                // The connection was never made, so there is nobody to say goodbye to.
                enet_peer_reset(peer);
            }
            PushDisconnected(*quit);
            break;
        }
        if (background_expired) {
            // Sends one notice and resets the peer at once. ENet raises no event for this, so the
            // Disconnected notice has to be pushed by hand.
            enet_peer_disconnect_now(peer, static_cast<enet_uint32>(DisconnectCause::ClientTimeout));
            PushDisconnected(DisconnectCause::ClientTimeout);
            break;
        }

        ENetEvent ev;
        // Waits up to 1 ms for something to happen, which also keeps the loop from spinning at
        // full speed.
        int got = enet_host_service(h, &ev, 1);
        bool ended = false;
        while (got > 0 && !ended) {
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    connected = true;
                    Inbound in;
                    in.kind = Inbound::Connected;
                    Push(std::move(in));
                    // Goes straight to the peer and not through the outbox. This same thread reads
                    // the outbox on a later turn, so the hello precedes the queued requests on the
                    // reliable channel.
                    SendPacket(peer, kReliableChannel, hello.data(), hello.size());
                    send_time_request(ServerClock::LocalSeconds());
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE: {
                    const std::uint8_t* d = ev.packet->data;
                    std::size_t n = ev.packet->dataLength;
                    // Clock answers are taken here, on arrival, so a slow frame does not skew them.
                    if (n >= 2 && d[0] == 0x93 && d[1] == static_cast<std::uint8_t>(RoomOp::TimeReply)) {
                        // Taken before decoding, so that parsing does not count as travel time.
                        double received = ServerClock::LocalSeconds();
                        WireLimits limits;
                        std::string error;
                        // Decoded under default limits, as the client's limits_ is out of reach
                        // here. A reply that cannot be read is skipped, and a later request brings
                        // another sample.
                        auto r = WireReader::Decode(d, n, limits, &error);
                        try {
                            if (r) {
                                double sent = r->Double();
                                double server = r->Double();
                                clock.AddSample(sent, received, server);
                            }
                        } catch (const WireError&) {
                        }
                    } else {
                        Inbound in;
                        // Copied, because the ENet packet is destroyed below while the inbox entry
                        // lives until Service() takes it.
                        in.bytes.assign(d, d + n);
                        Push(std::move(in));
                    }
                    enet_packet_destroy(ev.packet);
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT: {
                    DisconnectCause cause;
                    // A number in the range of known causes was sent by the server and is passed
                    // on. Otherwise, as with a timeout, where ENet gives 0, the cause depends on
                    // whether the connection had ever been made.
                    if (ev.data >= 1 && ev.data < kDisconnectCauseCount)
                        cause = static_cast<DisconnectCause>(ev.data);
                    else
                        cause = connected ? DisconnectCause::ClientTimeout : DisconnectCause::ConnectFailed;
                    PushDisconnected(cause);
                    ended = true;
                    break;
                }
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
            // Fetches events that ENet has already queued, without waiting or reading the socket,
            // so a burst is handled in one turn.
            if (!ended) got = enet_host_check_events(h, &ev);
        }
        // A negative result means that ENet itself failed, for instance on a socket error; no
        // DISCONNECT event follows, so the end is reported here.
        if (got < 0 && !ended) {
            PushDisconnected(DisconnectCause::Exception);
            ended = true;
        }
        if (ended) break;
        // Read again, because handling the events may have taken a while since the top of the
        // loop.
        now = ServerClock::LocalSeconds();
        if (connected && now >= next_time_request) send_time_request(now);
        // Sends what this turn has queued now and not at the next service call.
        enet_host_flush(h);
    }
    // Each exit from the loop is a break that leads here, so the host and its peer are freed once.
    enet_host_destroy(h);
}

// ---------------------------------------------------------------------------------------------

RoomClient::RoomClient() {
    // 1048576 bytes. Connect() hands the same number to the worker, so transport and decoder agree
    // on the largest packet.
    limits_.max_packet_bytes = 1024 * 1024;
}

// Ends the session without notices. The worker looks at stop only at the top of its loop, so the
// join can last as long as a host lookup or a goodbye in progress.
RoomClient::~RoomClient() {
    if (worker_) {
        worker_->stop = true;
        if (worker_->thread.joinable()) worker_->thread.join();
    }
}

void RoomClient::set_keep_alive_in_background_ms(int ms) {
    // Kept here as well, because each Connect() creates a new worker that starts from this value.
    keep_alive_in_background_ms_ = ms;
    if (worker_) {
        std::lock_guard lock(worker_->mutex);
        worker_->keep_alive_ms = ms;
    }
}

void RoomClient::set_application_paused(bool paused) {
    if (!worker_) return;
    std::lock_guard lock(worker_->mutex);
    // Only the change to paused sets the time. Repeated calls with true do not restart the count,
    // so they cannot stretch the keep-alive period.
    if (paused && !worker_->app_paused) worker_->paused_since = ServerClock::LocalSeconds();
    worker_->app_paused = paused;
}

void RoomClient::set_send_rate(int per_second) {
    // The lower bound matters to NextTick(), which divides by the rate.
    send_rate_ = std::clamp(per_second, 1, 100);
}

void RoomClient::set_serialization_rate(int per_second) {
    serialization_rate_ = std::clamp(per_second, 1, 100);
}

// Outside a room the name is only stored, and the next Connect() puts it into the hello. In a room
// it is also sent to the server.
void RoomClient::set_nick_name(const std::string& nick) {
    nick_name_ = nick;
    if (!in_room()) return;
    WireWriter w(RoomOp::SetNickName, 1);
    w.Text(nick);
    Send(w);
    // Our own player object is updated at once, without waiting for the server.
    if (auto it = room_->players.find(local_actor_); it != room_->players.end()) it->second->nick_name = nick;
}

// Tells whether the transport is up, not whether a request would be accepted: it is also true
// while authenticating, joining, leaving and disconnecting. Send() relies on it.
bool RoomClient::is_connected() const {
    return state_ != ClientState::Disconnected && state_ != ClientState::Connecting;
}

// True in the three states of rest; while an answer from the server is outstanding, as in Joining
// or Leaving, it is false.
bool RoomClient::is_connected_and_ready() const {
    return state_ == ClientState::ConnectedToMaster || state_ == ClientState::JoinedLobby ||
           state_ == ClientState::Joined;
}

// Zero before the first Connect(). The worker object stays after a disconnect, so the time goes on
// from its samples until the next Connect() replaces it.
double RoomClient::server_time() const {
    return worker_ ? worker_->clock.Now() : 0.0;
}

std::size_t RoomClient::inbox_size() const {
    if (!worker_) return 0;
    std::lock_guard lock(worker_->mutex);
    return worker_->inbox.size();
}

template <class F>
void RoomClient::Emit(F&& f) {
    // A target may remove itself (or others) from inside a notice.
    auto snapshot = targets_;
    // The second look at targets_ keeps f from being called on a pointer that an earlier target
    // has just removed and perhaps deleted. A target added during the notice waits for the next
    // one.
    for (RoomCallbacks* t : snapshot)
        if (std::find(targets_.begin(), targets_.end(), t) != targets_.end()) f(*t);
}

// Null and duplicates are ignored, so a target gets a notice once. The pointer is not owned: a
// target must be removed before it is destroyed.
void RoomClient::AddCallbackTarget(RoomCallbacks* target) {
    if (target && std::find(targets_.begin(), targets_.end(), target) == targets_.end())
        targets_.push_back(target);
}

void RoomClient::RemoveCallbackTarget(RoomCallbacks* target) {
    std::erase(targets_, target);
}

// True means only that the attempt has begun. The outcome arrives through Service(), as
// OnConnected or as OnDisconnected with a cause.
bool RoomClient::Connect(const ConnectSettings& settings) {
    if (state_ != ClientState::Disconnected) {
        Log::Warning("[RoomClient] Connect while " + std::string(state_name()));
        return false;
    }
    // Destroying a std::thread that is still joinable terminates the program, so the old one is
    // joined before worker_ is replaced.
    if (worker_ && worker_->thread.joinable()) worker_->thread.join();
    settings_ = settings;
    auto w = std::make_shared<Worker>();
    w->host = settings.host;
    w->port = settings.port;
    w->timeout_ms = disconnect_timeout_ms_;
    w->keep_alive_ms = keep_alive_in_background_ms_;
    w->max_packet = limits_.max_packet_bytes;
    // The second argument is the number of fields that follow, here one Int and four Texts. It
    // must change together with the chain below.
    WireWriter hello(RoomOp::Hello, 5);
    hello.Int(kRoomProtocolVersion)
        .Text(settings.game_version)
        .Text(settings.app_id)
        .Text(nick_name_)
        .Text(user_id_);
    w->hello = hello.bytes();
    worker_ = w;
    state_ = ClientState::Connecting;
    // The lambda holds its own pointer, so the worker outlives the thread even if worker_ is
    // replaced. All settings must be in place before this line.
    w->thread = std::thread([w] { w->Run(); });
    return true;
}

// Returns at once. The worker says goodbye and pushes its notice, and a later Service() call
// completes the change and emits OnDisconnected. Further calls meanwhile are ignored, so the first
// cause stands.
void RoomClient::Disconnect(DisconnectCause cause) {
    if (state_ == ClientState::Disconnected || state_ == ClientState::Disconnecting || !worker_) return;
    state_ = ClientState::Disconnecting;
    std::lock_guard lock(worker_->mutex);
    worker_->disconnect = cause;
}

// True means queued, not delivered. The bytes are copied, so the writer may go out of scope right
// after the call.
bool RoomClient::Send(const WireWriter& w, std::uint8_t channel) {
    if (!worker_ || !is_connected()) return false;
    std::lock_guard lock(worker_->mutex);
    const auto* p = reinterpret_cast<const std::uint8_t*>(w.data());
    worker_->outbox.emplace_back(channel, std::vector<std::uint8_t>(p, p + w.size()));
    return true;
}

// Like Send(), but the bytes go out exactly as given, with no check of their form.
bool RoomClient::SendRaw(const std::vector<std::uint8_t>& bytes, std::uint8_t channel) {
    if (!worker_ || !is_connected()) return false;
    std::lock_guard lock(worker_->mutex);
    worker_->outbox.emplace_back(channel, bytes);
    return true;
}

// Called once per frame by the owner: handles the waiting packets, then writes the states of our
// own views. The notices to targets run inside this call.
void RoomClient::Service() {
    if (!worker_) return;
    // Only what is there now: messages arriving meanwhile wait for the next frame.
    std::size_t budget;
    {
        std::lock_guard lock(worker_->mutex);
        budget = worker_->inbox.size();
    }
    // queue_running_ is tested on each turn because a handler may pause the queue; the remaining
    // packets then stay in the inbox. When budget is 0 the test fails first and the wrapped value
    // is not used again.
    while (queue_running_ && budget-- > 0 && worker_) {
        Inbound in;
        {
            // Released before Dispatch(): handlers call Send() and Disconnect(), which lock this
            // same mutex, and locking it twice on one thread would hang.
            std::lock_guard lock(worker_->mutex);
            if (worker_->inbox.empty()) break;
            in = std::move(worker_->inbox.front());
            worker_->inbox.pop_front();
        }
        Dispatch(in);
    }
    // Tested after the packets, so a room joined in this call writes its first states at once and
    // a room just left writes none.
    if (in_room() && queue_running_) WriteStreams(time_source_ ? time_source_() : ServerClock::LocalSeconds());
}

// Turns one inbox entry into a state change and notices. Connected and Disconnected come from the
// worker itself; packets are decoded and passed to HandlePacket().
void RoomClient::Dispatch(Inbound& in) {
    switch (in.kind) {
        case Inbound::Connected:
            state_ = ClientState::Authenticating;
            Emit([](RoomCallbacks& t) { t.OnConnected(); });
            return;
        case Inbound::Disconnected: {
            // The worker pushes this notice just before it cleans up, so the wait is short.
            if (worker_ && worker_->thread.joinable()) worker_->thread.join();
            ResetRoom(true);
            lobby_rooms_.clear();
            // Set before the notice and after the join, so a target may call Connect() from inside
            // OnDisconnected. The destroyed objects have been reported by then.
            state_ = ClientState::Disconnected;
            DisconnectCause cause = in.cause;
            Emit([cause](RoomCallbacks& t) { t.OnDisconnected(cause); });
            return;
        }
        case Inbound::Packet:
            break;
    }
    std::string error;
    auto r = WireReader::Decode(in.bytes.data(), in.bytes.size(), limits_, &error);
    if (!r) {
        Log::Warning("[RoomClient] Dropped a packet from the server: " + error);
        return;
    }
    // A WireError ends the handling of this message only; the connection stays up and Service()
    // goes on with the next packet.
    try {
        HandlePacket(*r);
    } catch (const WireError& e) {
        Log::Warning("[RoomClient] Dropped " + std::string(RoomOpName(r->op())) +
                     " from the server: " + e.what());
    }
}

// Merges changes into a table; keys that changes does not name stay. For {a:1, b:2} and {a:null,
// c:3} the result is {b:2, c:3} when nulls delete, and {a:null, b:2, c:3} when the room keeps
// them.
void RoomClient::ApplyTable(PropertyTable& into, const PropertyTable& changes) const {
    bool delete_null = !room_ || room_->delete_null_properties;
    for (const auto& [key, value] : changes) {
        if (value.is_null() && delete_null)
            into.erase(key);
        else
            into[key] = value;
    }
}

// Handles one decoded server message: reads its fields in wire order, checks them, updates the
// client and emits last, so that targets see the new state and may call back into the client.
void RoomClient::HandlePacket(WireReader& r) {
    const WireLimits& L = limits_;
    // Guards each use of room_ in the cases below; without it a message that crosses our leaving
    // would dereference null.
    auto need_room = [&](const char* what) {
        if (!room_) throw WireError(std::string(what) + " outside a room");
    };
    switch (r.op()) {
        case RoomOp::Welcome: {
            std::string id = r.Text(L.max_user_id);
            // Read to step over the field; the value is not used.
            r.Double();
            // A welcome at another time would throw the state back to ConnectedToMaster, for
            // example in the middle of a room.
            if (state_ != ClientState::Authenticating) throw WireError("unexpected welcome");
            user_id_ = id;
            state_ = ClientState::ConnectedToMaster;
            Emit([](RoomCallbacks& t) { t.OnConnectedToMaster(); });
            return;
        }
        case RoomOp::JoinedLobby:
            state_ = ClientState::JoinedLobby;
            // The lists that follow build the lobby anew, so nothing from an earlier visit may
            // remain.
            lobby_rooms_.clear();
            Emit([](RoomCallbacks& t) { t.OnJoinedLobby(); });
            return;
        case RoomOp::LeftLobby:
            // Only a lobby state changes. If a join is already under way the state stays Joining,
            // which OnJoinedRoomPacket() insists on.
            if (state_ == ClientState::JoinedLobby || state_ == ClientState::JoiningLobby)
                state_ = ClientState::ConnectedToMaster;
            lobby_rooms_.clear();
            Emit([](RoomCallbacks& t) { t.OnLeftLobby(); });
            return;
        case RoomOp::RoomList:
            return OnRoomList(r);
        // Just a notice: the state stays Joining until the JoinedRoom message arrives.
        case RoomOp::CreatedRoom:
            Emit([](RoomCallbacks& t) { t.OnCreatedRoom(); });
            return;
        case RoomOp::OpFailed:
            return OnOpFailed(r);
        case RoomOp::JoinedRoom:
            return OnJoinedRoomPacket(r);
        case RoomOp::LeftRoom:
            // Reports the networked objects as destroyed before OnLeftRoom, so targets can clean
            // up in that order.
            ResetRoom(true);
            state_ = ClientState::ConnectedToMaster;
            Emit([](RoomCallbacks& t) { t.OnLeftRoom(); });
            // Back on the master server, as after connecting.
            Emit([](RoomCallbacks& t) { t.OnConnectedToMaster(); });
            return;
        case RoomOp::PlayerEntered: {
            need_room("PlayerEntered");
            int actor = static_cast<int>(r.Int(1, kMaxActorNumber));
            std::string nick = r.Text(L.max_name);
            std::string uid = r.Text(L.max_user_id);
            PropertyTable props = r.Table();
            // Finds the player or makes an empty slot. A player who comes back keeps his old
            // object, so references held elsewhere see the new values.
            auto& slot = room_->players[actor];
            if (!slot) slot = std::make_shared<RoomPlayer>();
            slot->actor_number = actor;
            slot->nick_name = nick;
            slot->user_id = uid;
            slot->custom_properties = std::move(props);
            slot->is_inactive = false;
            slot->is_local = actor == local_actor_;
            // A returning owner takes control of his objects back from the master, and targets
            // should see that already.
            RefreshOwnership();
            // A reference of our own keeps the player alive if a target resets the room during the
            // notice.
            PlayerRef p = slot;
            Emit([&](RoomCallbacks& t) { t.OnPlayerEnteredRoom(p); });
            return;
        }
        case RoomOp::PlayerLeft: {
            need_room("PlayerLeft");
            int actor = static_cast<int>(r.Int(1, kMaxActorNumber));
            bool inactive = r.Bool();
            std::shared_ptr<RoomPlayer> p;
            // An inactive player stays in the map, so he can return to the same object; one who is
            // gone is erased, and p keeps his object alive for the notice.
            if (auto it = room_->players.find(actor); it != room_->players.end()) {
                p = it->second;
                if (inactive)
                    p->is_inactive = true;
                else
                    room_->players.erase(it);
            } else {
                // An actor we do not know still yields a notice, with a bare player that carries
                // only his number.
                p = std::make_shared<RoomPlayer>();
                p->actor_number = actor;
            }
            p->is_inactive = inactive;
            // The master now controls what the absent player owned.
            RefreshOwnership();
            PlayerRef ref = p;
            Emit([&](RoomCallbacks& t) { t.OnPlayerLeftRoom(ref); });
            return;
        }
        case RoomOp::RoomPropsChanged: {
            need_room("RoomPropsChanged");
            int sender = static_cast<int>(r.Int(0, kMaxActorNumber));
            PropertyTable changed = r.Table();
            // Applied before the notice, so targets read the new values from the room. The table
            // they receive holds just the changes, nulls included.
            ApplyTable(room_->custom_properties, changed);
            Emit([&](RoomCallbacks& t) { t.OnRoomPropertiesUpdateBy(sender, changed); });
            return;
        }
        case RoomOp::PlayerPropsChanged: {
            need_room("PlayerPropsChanged");
            int sender = static_cast<int>(r.Int(0, kMaxActorNumber));
            int actor = static_cast<int>(r.Int(1, kMaxActorNumber));
            PropertyTable changed = r.Table();
            // Only changes a player made to his own properties are taken. As actor is at least 1,
            // a sender of 0 fails here as well.
            if (sender != actor) throw WireError("properties of another actor");
            auto it = room_->players.find(actor);
            if (it == room_->players.end()) throw WireError("unknown actor " + std::to_string(actor));
            ApplyTable(it->second->custom_properties, changed);
            PlayerRef p = it->second;
            Emit([&](RoomCallbacks& t) { t.OnPlayerPropertiesUpdate(p, changed); });
            return;
        }
        case RoomOp::MasterSwitched: {
            need_room("MasterSwitched");
            int actor = static_cast<int>(r.Int(1, kMaxActorNumber));
            PlayerRef p = room_->player(actor);
            // An unknown number is refused before it is stored, so the current master stays in
            // place.
            if (!p) throw WireError("unknown actor " + std::to_string(actor));
            room_->master_actor = actor;
            // Room objects and those of absent owners move to the new master, before the targets
            // hear of the switch.
            RefreshOwnership();
            Emit([&](RoomCallbacks& t) { t.OnMasterClientSwitched(p); });
            return;
        }
        case RoomOp::RpcEvent: {
            need_room("RpcEvent");
            RpcCall call;
            call.sender_actor = static_cast<int>(r.Int(1, kMaxActorNumber));
            call.view_id = static_cast<int>(r.Int(1, INT32_MAX));
            call.method = r.Text(L.max_name);
            call.args = r.Values(L.max_values);
            // The last field is read before anything runs, so a truncated message cannot start a
            // call.
            call.sent_time = r.Double();
            InvokeRpc(call);
            return;
        }
        case RoomOp::Instantiated:
            return OnInstantiated(r);
        case RoomOp::Destroyed: {
            need_room("Destroyed");
            int view = static_cast<int>(r.Int(1, INT32_MAX));
            auto it = views_.find(view);
            // An unknown view is no error, since our own Destroy() has already erased it here.
            // Scene views are not removed by messages.
            if (it == views_.end() || it->second->is_scene_view) return;
            auto v = it->second;
            // Erased first, so FindView() no longer returns it during the notice, while v keeps
            // the object alive for the targets.
            views_.erase(it);
            Emit([&](RoomCallbacks& t) { t.OnNetworkObjectDestroyed(v); });
            return;
        }
        case RoomOp::StreamEvent: {
            need_room("StreamEvent");
            StreamInfo info;
            info.sender_actor = static_cast<int>(r.Int(1, kMaxActorNumber));
            int view = static_cast<int>(r.Int(1, INT32_MAX));
            ValueList values = r.Values(L.max_stream_values);
            info.sent_time = r.Double();
            auto it = views_.find(view);
            if (it == views_.end())
                return;  // not created here yet, or already gone: a state is worthless then
            auto v = it->second;
            if (v->is_mine) return;  // a late state from the previous controller
            // Views without a reader simply ignore the state.
            if (v->on_read_stream) {
                StreamReader reader(values);
                v->on_read_stream(reader, info);
            }
            return;
        }
        case RoomOp::RoomFlagsChanged:
            need_room("RoomFlagsChanged");
            // Both flags are stored without a notice to the targets.
            room_->is_open = r.Bool();
            room_->is_visible = r.Bool();
            return;
        case RoomOp::PlayerNickChanged: {
            need_room("PlayerNickChanged");
            int actor = static_cast<int>(r.Int(1, kMaxActorNumber));
            std::string nick = r.Text(L.max_name);
            // An unknown actor is ignored, and here too no notice is sent.
            if (auto it = room_->players.find(actor); it != room_->players.end())
                it->second->nick_name = nick;
            return;
        }
        default:
            // Dispatch() catches this, logs the message name and drops the packet.
            throw WireError("not a server message");
    }
}

// A full list replaces the known rooms and a partial one is merged. With A and B known, a partial
// list of B as removed and C as new leaves A and C. The message is read completely before
// lobby_rooms_ is touched, so a broken one does not leave it half updated.
void RoomClient::OnRoomList(WireReader& r) {
    bool full = r.Bool();
    rooms_count_ = static_cast<int>(r.Int(0, INT32_MAX));
    std::size_t n = r.BeginArray(limits_.max_list);
    std::vector<RoomInfo> list;
    list.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        r.BeginArray(8);
        RoomInfo info;
        info.name = r.Text(limits_.max_name);
        info.custom_properties = r.Table();
        info.is_visible = r.Bool();
        info.removed_from_list = r.Bool();
        info.player_count = static_cast<int>(r.Int(0, kMaxPlayersPerRoom));
        info.max_players = static_cast<int>(r.Int(0, 255));
        info.is_open = r.Bool();
        info.has_secret = r.Bool();
        r.EndArray();
        list.push_back(std::move(info));
    }
    r.EndArray();
    if (state_ != ClientState::JoinedLobby) return;  // a list that crossed our leaving the lobby
    if (full) lobby_rooms_.clear();
    for (const auto& info : list) {
        // A room that turned invisible leaves the list just like one that was removed.
        if (info.removed_from_list || !info.is_visible)
            lobby_rooms_.erase(info.name);
        else
            lobby_rooms_[info.name] = info;
    }
    // Targets get the entries as received, removals included, and not the merged lobby_rooms_.
    Emit([&](RoomCallbacks& t) { t.OnRoomListUpdate(list); });
}

// Reports a refused request. The operation number selects the notice, and whatever is not a create
// or join ends in OnRequestRefused.
void RoomClient::OnOpFailed(WireReader& r) {
    auto op = static_cast<RoomOp>(r.Int(0, 255));
    // The range check makes the cast lossless.
    auto code = static_cast<std::int16_t>(r.Int(INT16_MIN, INT16_MAX));
    std::string message = r.Text(limits_.max_text);
    // Goes back to where the join began: an attempt made from the lobby returns to JoinedLobby,
    // one made outside it to ConnectedToMaster.
    if (state_ == ClientState::Joining) state_ = state_before_join_;
    switch (op) {
        case RoomOp::CreateRoom:
            Emit([&](RoomCallbacks& t) { t.OnCreateRoomFailed(code, message); });
            break;
        case RoomOp::JoinRoom:
        case RoomOp::RejoinRoom:
            Emit([&](RoomCallbacks& t) { t.OnJoinRoomFailed(code, message); });
            break;
        case RoomOp::JoinRandom:
            Emit([&](RoomCallbacks& t) { t.OnJoinRandomFailed(code, message); });
            break;
        default:
            Log::Warning("[RoomClient] " + std::string(RoomOpName(op)) + " failed: " + message);
            Emit([&](RoomCallbacks& t) { t.OnRequestRefused(static_cast<int>(op), code, message); });
            break;
    }
}

// Builds the new room in a local object and installs it only after the message has been read and
// checked to its end. A broken message therefore leaves the present state as it was.
void RoomClient::OnJoinedRoomPacket(WireReader& r) {
    const WireLimits& L = limits_;
    auto room = std::make_unique<Room>();
    room->name = r.Text(L.max_name);
    room->custom_properties = r.Table();
    room->lobby_properties = r.TextList(L.max_table_entries, L.max_key);
    room->max_players = static_cast<int>(r.Int(0, 255));
    room->is_open = r.Bool();
    room->is_visible = r.Bool();
    room->player_ttl_ms = static_cast<std::int32_t>(r.Int(0, INT32_MAX));
    room->empty_room_ttl_ms = static_cast<std::int32_t>(r.Int(0, INT32_MAX));
    room->publish_user_id = r.Bool();
    room->delete_null_properties = r.Bool();
    room->cleanup_cache_on_leave = r.Bool();
    room->broadcast_props_to_all = r.Bool();
    room->master_actor = static_cast<int>(r.Int(0, kMaxActorNumber));
    std::size_t n = r.BeginArray(kMaxPlayersPerRoom);
    for (std::size_t i = 0; i < n; ++i) {
        r.BeginArray(5);
        auto p = std::make_shared<RoomPlayer>();
        p->actor_number = static_cast<int>(r.Int(1, kMaxActorNumber));
        p->nick_name = r.Text(L.max_name);
        p->user_id = r.Text(L.max_user_id);
        p->custom_properties = r.Table();
        p->is_inactive = r.Bool();
        r.EndArray();
        room->players[p->actor_number] = p;
    }
    r.EndArray();
    int local = static_cast<int>(r.Int(1, kMaxActorNumber));
    std::string token = r.Text(64);
    auto me = room->players.find(local);
    // Refused, because local_player() and the ownership rules need our own entry in the player
    // map.
    if (me == room->players.end()) throw WireError("the local actor is not in the room");
    me->second->is_local = true;
    // An answer to no request of ours must not replace the current room.
    if (state_ != ClientState::Joining) throw WireError("unexpected join");
    // Clears leftovers silently, since there is no room whose objects targets would still expect
    // to be reported. Scene views survive, as they do not belong to a room.
    ResetRoom(false);
    room_ = std::move(room);
    local_actor_ = local;
    last_room_ = room_->name;
    // Kept with the room's name for RejoinRoom(); both outlast ResetRoom() and so a lost
    // connection.
    rejoin_token_ = token;
    lobby_rooms_.clear();
    state_ = ClientState::Joined;
    // Zero makes NextTick() due at its next call, so the first states do not wait an interval.
    next_serialize_ = next_send_ = 0;
    pending_states_.clear();
    // Scene views registered before the join find out here whether this client controls them.
    RefreshOwnership();
    Emit([](RoomCallbacks& t) { t.OnJoinedRoom(); });
}

// Checks a new object completely before registering it, so a refused one leaves no trace in
// views_.
void RoomClient::OnInstantiated(WireReader& r) {
    if (!room_) throw WireError("Instantiated outside a room");
    const WireLimits& L = limits_;
    auto v = std::make_shared<NetworkView>();
    v->creator_actor = static_cast<int>(r.Int(1, kMaxActorNumber));
    // Starts above the scene range, so a message cannot claim the number of a scene view.
    v->view_id = static_cast<int>(r.Int(kMaxSceneViewId + 1, INT32_MAX));
    // Owner 0 marks a room object, which ControllerOf() gives to the master.
    v->owner_actor = static_cast<int>(r.Int(0, kMaxActorNumber));
    v->resource_path = r.Text(L.max_path);
    NetValue pos = r.Value();
    NetValue rot = r.Value();
    v->group = static_cast<std::uint8_t>(r.Int(0, 255));
    v->creation_data = r.Values(L.max_values);
    r.Double();
    if (!pos.is(NetKind::Vector3) || !rot.is(NetKind::Quaternion)) throw WireError("bad pose");
    // Refused before the creation filter or a target gets to use the path.
    if (!IsSafeResourcePath(v->resource_path, L.max_path)) throw WireError("bad resource path");
    v->position = pos.as_vector3();
    v->rotation = rot.as_quaternion();
    // Without this check the new view would replace the old one, and nobody would be told that the
    // old one was gone.
    if (views_.count(v->view_id)) throw WireError("view " + std::to_string(v->view_id) + " exists");
    // With no filter set, each object that passed the checks above is accepted.
    if (creation_filter_ && !creation_filter_(*v)) {
        Log::Warning("[RoomClient] Refused networked object " + std::to_string(v->view_id) + " of actor " +
                     std::to_string(v->creator_actor) + ": \"" + v->resource_path +
                     "\" is not a networked prefab");
        return;
    }
    views_[v->view_id] = v;
    // Done before the notice, so a target can already rely on is_mine and FindView().
    RefreshOwnership();
    Emit([&](RoomCallbacks& t) { t.OnNetworkObjectCreated(v); });
}

// Drops the room and the objects created in it. Scene views stay registered with their handlers,
// but nobody controls them until the next join.
void RoomClient::ResetRoom(bool notify_destroyed) {
    std::vector<std::shared_ptr<NetworkView>> gone;
    for (auto it = views_.begin(); it != views_.end();) {
        if (it->second->is_scene_view) {
            it->second->is_mine = false;
            ++it;
        } else {
            gone.push_back(it->second);
            // erase() returns the next element; advancing an erased iterator would be invalid.
            it = views_.erase(it);
        }
    }
    room_.reset();
    local_actor_ = 0;
    if (notify_destroyed)
        for (const auto& v : gone) Emit([&](RoomCallbacks& t) { t.OnNetworkObjectDestroyed(v); });
}

// An owner who is present controls his view; otherwise the master does. With owner 3 active the
// answer is 3; with owner 3 inactive or gone, or owner 0, it is the master's number. Outside a
// room it is 0.
int RoomClient::ControllerOf(const NetworkView& v) const {
    if (!room_) return 0;
    if (v.owner_actor != 0) {
        auto p = room_->player(v.owner_actor);
        if (p && !p->is_inactive) return v.owner_actor;
    }
    return room_->master_actor;
}

// Recomputes is_mine for all views. It has to run after each change of the players, the master,
// the local actor or the set of views, or a view would be written by the wrong client or by none.
void RoomClient::RefreshOwnership() {
    for (auto& [id, v] : views_) {
        int controller = ControllerOf(*v);
        // The test against 0 matters outside a room, where controller and local_actor_ are both 0
        // and would otherwise match.
        v->is_mine = controller != 0 && controller == local_actor_;
    }
}

// Whether a tick of `rate` per second is due at `now`; keeps the schedule, and restarts it after
// a stall rather than catching up with a burst, or when the clock went back.
bool RoomClient::NextTick(double& next, double now, int rate) {
    double interval = 1.0 / rate;
    // In normal running next is at most one interval ahead. A larger lead, such as next 100 at now
    // 3, would otherwise block ticks until the new clock caught up.
    if (next - now > interval) next = 0;  // the clock went back (a new time source): start over
    if (now < next) return false;
    // At rate 10 with next at 5.00, a call at 5.03 sets 5.10 and keeps the beat. A call at 5.25 is
    // more than an interval late and sets 5.35, so missed ticks are not made up.
    next = (next == 0 || now - next > interval) ? now + interval : next + interval;
    return true;
}

// Works at two rates: states are collected at the serialization rate and sent at the send rate.
// With 20 and 10 per second, about every second state of a view goes out and the one before it is
// overwritten.
void RoomClient::WriteStreams(double now) {
    if (NextTick(next_serialize_, now, serialization_rate_)) {
        // Collected first, because on_write_stream may create or destroy views, which could
        // invalidate a loop over views_.
        std::vector<std::shared_ptr<NetworkView>> mine;
        for (const auto& [id, v] : views_)
            if (v->is_mine && v->on_write_stream) mine.push_back(v);
        for (const auto& v : mine) {
            ValueList values;
            v->on_write_stream(values);
            // A handler that writes nothing has nothing new to say; a state still pending from
            // before is kept.
            if (values.empty()) continue;
            if (values.size() > limits_.max_stream_values) {
                Log::Error("[RoomClient] State of view " + std::to_string(v->view_id) + " has too many values");
                continue;
            }
            // A newer state replaces one not sent yet: an old state is worthless once a newer exists.
            pending_states_[v->view_id] = std::move(values);
        }
    }
    // With nothing pending NextTick() is not called, so the send schedule does not move and the
    // next state can leave at once if its time has passed.
    if (pending_states_.empty() || !NextTick(next_send_, now, send_rate_)) return;
    for (auto& [id, values] : pending_states_) {
        auto it = views_.find(id);
        if (it == views_.end() || !it->second->is_mine) continue;  // gone or handed over meanwhile
        WireWriter w(RoomOp::Stream, 2);
        w.Int(id).Values(values);
        Send(w, kStreamChannel);
    }
    pending_states_.clear();
}

// Used both for calls from the server and for the local half of Rpc(). A call without a view or a
// handler is logged and dropped, not treated as an error of the connection.
void RoomClient::InvokeRpc(const RpcCall& call) {
    auto it = views_.find(call.view_id);
    if (it == views_.end()) {
        Log::Warning("[RoomClient] Remote call " + call.method + " for unknown view " +
                     std::to_string(call.view_id) + " dropped");
        return;
    }
    auto v = it->second;  // the handler may destroy the view
    if (!v->Invoke(call))
        Log::Warning("[RoomClient] No handler for remote call " + call.method + " on view " +
                     std::to_string(call.view_id));
}

// ---------------------------------------------------------------------------------------------
// Requests

bool RoomClient::JoinLobby() {
    if (state_ != ClientState::ConnectedToMaster) return false;
    // The state changes only once the request is queued, so a failed send leaves the client where
    // it was.
    if (!Send(WireWriter(RoomOp::JoinLobby, 0))) return false;
    state_ = ClientState::JoiningLobby;
    return true;
}

bool RoomClient::LeaveLobby() {
    if (state_ != ClientState::JoinedLobby) return false;
    // The state stays JoinedLobby until the server confirms with LeftLobby.
    return Send(WireWriter(RoomOp::LeaveLobby, 0));
}

// Creating a room also enters it: the client waits in Joining, and JoinedRoom or OpFailed ends the
// wait.
bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& o) {
    if (!Ready() || in_room()) return false;
    if (name.size() > limits_.max_name || o.join_secret.size() > limits_.max_name) {
        Log::Error("[RoomClient] CreateRoom: name or secret too long");
        return false;
    }
    // The 13 must equal the number of fields written below. Negative times to live are raised to
    // 0.
    WireWriter w(RoomOp::CreateRoom, 13);
    w.Text(name)
        .Int(o.max_players)
        .Bool(o.is_visible)
        .Bool(o.is_open)
        .Bool(o.publish_user_id)
        .Bool(o.delete_null_properties)
        .Int(std::max(0, o.player_ttl_ms))
        .Int(std::max(0, o.empty_room_ttl_ms))
        .Bool(o.cleanup_cache_on_leave)
        .Bool(o.broadcast_props_to_all)
        .Table(o.custom_properties)
        .TextList(o.lobby_properties)
        .Text(o.join_secret);
    if (!Send(w)) return false;
    // Saved before it is overwritten; OnOpFailed() restores it when the server refuses.
    state_before_join_ = state_;
    state_ = ClientState::Joining;
    return true;
}

// Like CreateRoom(), a true result means only that the request is queued; the answer arrives as
// OnJoinedRoom or OnJoinRoomFailed.
bool RoomClient::JoinRoom(const std::string& name, const std::string& secret) {
    if (!Ready() || in_room()) return false;
    WireWriter w(RoomOp::JoinRoom, 2);
    w.Text(name).Text(secret);
    if (!Send(w)) return false;
    state_before_join_ = state_;
    state_ = ClientState::Joining;
    return true;
}

bool RoomClient::JoinRandomRoom(const PropertyTable& expected, std::uint8_t expected_max_players) {
    if (!Ready() || in_room()) return false;
    WireWriter w(RoomOp::JoinRandom, 2);
    // Both values are only passed on; the server picks the room, and a refusal comes back as
    // OnJoinRandomFailed.
    w.Table(expected).Int(expected_max_players);
    if (!Send(w)) return false;
    state_before_join_ = state_;
    state_ = ClientState::Joining;
    return true;
}

bool RoomClient::RejoinRoom() {
    // Needs the name and token from an earlier JoinedRoom message. They survive a disconnect, but
    // leaving for good clears the token and so rules out a rejoin.
    if (!Ready() || in_room() || last_room_.empty() || rejoin_token_.empty()) return false;
    WireWriter w(RoomOp::RejoinRoom, 2);
    w.Text(last_room_).Text(rejoin_token_);
    if (!Send(w)) return false;
    state_before_join_ = state_;
    state_ = ClientState::Joining;
    return true;
}

bool RoomClient::LeaveRoom(bool become_inactive) {
    if (!in_room()) return false;
    WireWriter w(RoomOp::LeaveRoom, 1);
    w.Bool(become_inactive);
    if (!Send(w)) return false;
    // A player who leaves for good cannot come back under his old number, so the token goes. One
    // who becomes inactive keeps it for RejoinRoom().
    if (!become_inactive) rejoin_token_.clear();
    // The room and its views remain until LeftRoom arrives and ResetRoom() clears them.
    state_ = ClientState::Leaving;
    return true;
}

// Null outside a room, as with the other player lookups below.
PlayerRef RoomClient::local_player() const {
    return room_ ? room_->player(local_actor_) : nullptr;
}
PlayerRef RoomClient::master_client() const {
    return room_ ? room_->player(room_->master_actor) : nullptr;
}
bool RoomClient::is_master_client() const {
    return room_ && room_->master_actor == local_actor_;
}
std::vector<PlayerRef> RoomClient::players() const {
    return room_ ? room_->active_players() : std::vector<PlayerRef>{};
}
PlayerRef RoomClient::next_player(int actor) const {
    return room_ ? room_->next_player(actor) : nullptr;
}
PlayerRef RoomClient::player(int actor) const {
    return room_ ? room_->player(actor) : nullptr;
}

bool RoomClient::SetRoomProperties(const PropertyTable& changes) {
    if (!in_room() || changes.empty()) return false;
    WireWriter w(RoomOp::SetRoomProps, 1);
    w.Table(changes);
    if (!Send(w)) return false;
    // Without the broadcast option the change is applied here at once and without a notice. With
    // it, our copy changes only when RoomPropsChanged arrives, in the server's order.
    if (!room_->broadcast_props_to_all) ApplyTable(room_->custom_properties, changes);
    return true;
}

bool RoomClient::SetPlayerProperties(int actor, const PropertyTable& changes) {
    if (!in_room() || changes.empty()) return false;
    WireWriter w(RoomOp::SetPlayerProps, 2);
    w.Int(actor).Table(changes);
    if (!Send(w)) return false;
    // Follows the rule of SetRoomProperties(), but only our own entry is changed ahead of the
    // server.
    if (!room_->broadcast_props_to_all && actor == local_actor_)
        if (auto it = room_->players.find(actor); it != room_->players.end())
            ApplyTable(it->second->custom_properties, changes);
    return true;
}

bool RoomClient::SetLocalPlayerProperties(const PropertyTable& changes) {
    return SetPlayerProperties(local_actor_, changes);
}

// Changes this client's copy only; nothing is sent, so the server and the other players keep the
// value.
void RoomClient::RemoveLocalPlayerPropertyLocally(const std::string& key) {
    if (!room_) return;
    if (auto it = room_->players.find(local_actor_); it != room_->players.end())
        it->second->custom_properties.erase(key);
}

bool RoomClient::SetScore(int score) {
    // The score is an ordinary player property, so it reaches targets through
    // OnPlayerPropertiesUpdate.
    return SetLocalPlayerProperties({{RoomPlayer::kScoreKey, NetValue(static_cast<std::int32_t>(score))}});
}

// Only a request: master_actor and the control of views change when MasterSwitched arrives.
bool RoomClient::SetMasterClient(int actor) {
    if (!in_room()) return false;
    WireWriter w(RoomOp::SetMaster, 1);
    w.Int(actor);
    return Send(w);
}

bool RoomClient::SetRoomOpen(bool open) {
    if (!in_room()) return false;
    WireWriter w(RoomOp::SetRoomFlags, 2);
    // The message carries both flags, so the one that does not change is sent with its current
    // value. Our copy follows with RoomFlagsChanged.
    w.Bool(open).Bool(room_->is_visible);
    return Send(w);
}

bool RoomClient::SetRoomVisible(bool visible) {
    if (!in_room()) return false;
    WireWriter w(RoomOp::SetRoomFlags, 2);
    w.Bool(room_->is_open).Bool(visible);
    return Send(w);
}

// ---------------------------------------------------------------------------------------------
// Views

std::shared_ptr<NetworkView> RoomClient::AddSceneView(int view_id) {
    // Scene views may be registered outside a room too. Their numbers stay in a low range of their
    // own, so they cannot meet those from AllocateViewId().
    if (view_id < 1 || view_id > kMaxSceneViewId) {
        Log::Error("[RoomClient] Scene view id " + std::to_string(view_id) + " is outside 1.." +
                   std::to_string(kMaxSceneViewId));
        return nullptr;
    }
    // A second call with the same number returns the existing view, so handlers already set on it
    // are kept.
    auto& slot = views_[view_id];
    if (!slot) {
        slot = std::make_shared<NetworkView>();
        slot->view_id = view_id;
        slot->is_scene_view = true;
    }
    // Inside a room the master gets control of the new view at once.
    RefreshOwnership();
    return slot;
}

void RoomClient::RemoveSceneView(int view_id) {
    auto it = views_.find(view_id);
    // Only scene views are removed here, and without a notice; other objects go through Destroy().
    if (it != views_.end() && it->second->is_scene_view) views_.erase(it);
}

// Picks the lowest free number in a block that belongs to the local actor, or in the block of room
// objects, so clients can number objects without asking the server. Actor 2 starts at 2 *
// kViewsPerActor + 1, room objects at kMaxSceneViewId + 1. Zero means that the block is full.
int RoomClient::AllocateViewId(bool room_object) const {
    int base = room_object ? 0 : local_actor_ * kViewsPerActor;
    int first = room_object ? kMaxSceneViewId + 1 : 1;
    for (int k = first; k < kViewsPerActor; ++k)
        if (!views_.count(base + k)) return base + k;
    return 0;
}

std::shared_ptr<NetworkView> RoomClient::MakeObject(bool room_object, const std::string& path, Vec3 pos,
                                                    Quat rot, std::uint8_t group, ValueList data) {
    if (!in_room()) {
        Log::Error("[RoomClient] Instantiate outside a room: " + path);
        return nullptr;
    }
    // Room objects share one block of numbers; with a single client allocating from it, two
    // clients do not pick the same one.
    if (room_object && !is_master_client()) {
        Log::Error("[RoomClient] Only the master creates room objects: " + path);
        return nullptr;
    }
    // The same path check that OnInstantiated() makes, so an object that receivers would refuse is
    // not sent.
    if (!IsSafeResourcePath(path, limits_.max_path) || data.size() > limits_.max_values) {
        Log::Error("[RoomClient] Instantiate refused (bad path or too much creation data): " + path);
        return nullptr;
    }
    int id = AllocateViewId(room_object);
    if (id == 0) {
        Log::Error("[RoomClient] No free view id for " + path);
        return nullptr;
    }
    auto v = std::make_shared<NetworkView>();
    v->view_id = id;
    v->resource_path = path;
    v->position = pos;
    v->rotation = rot;
    v->group = group;
    v->creation_data = std::move(data);
    // Room objects have no owner, so control follows whoever is master.
    v->owner_actor = room_object ? 0 : local_actor_;
    v->creator_actor = local_actor_;
    WireWriter w(RoomOp::Instantiate, 7);
    // Writes creation_data from the view, because data was moved into it above. The seven fields
    // match the count given to the writer.
    w.Int(id).Text(path).Value(pos).Value(rot).Int(group).Values(v->creation_data).Bool(room_object);
    if (!Send(w)) return nullptr;
    // Registered only after the request is queued, so a failed send leaves the number free. The
    // creator gets the view as the return value and no OnNetworkObjectCreated notice.
    views_[id] = v;
    RefreshOwnership();
    return v;
}

std::shared_ptr<NetworkView> RoomClient::Instantiate(const std::string& path, Vec3 pos, Quat rot,
                                                     std::uint8_t group, ValueList data) {
    return MakeObject(false, path, pos, rot, group, std::move(data));
}

std::shared_ptr<NetworkView> RoomClient::InstantiateRoomObject(const std::string& path, Vec3 pos, Quat rot,
                                                               std::uint8_t group, ValueList data) {
    return MakeObject(true, path, pos, rot, group, std::move(data));
}

// Removes the view here as soon as the request is queued, without a notice to our own targets.
bool RoomClient::Destroy(int view_id) {
    if (!in_room()) return false;
    auto it = views_.find(view_id);
    if (it == views_.end() || it->second->is_scene_view) return false;
    // A room object has owner 0, which is no player's number, so only the master passes this test.
    if (it->second->owner_actor != local_actor_ && !is_master_client()) {
        Log::Error("[RoomClient] Destroy of view " + std::to_string(view_id) +
                   " refused: not the owner or master");
        return false;
    }
    WireWriter w(RoomOp::Destroy, 1);
    w.Int(view_id);
    if (!Send(w)) return false;
    views_.erase(it);
    return true;
}

// Null for an unknown number. The caller shares ownership, so the pointer stays valid after the
// view is destroyed.
std::shared_ptr<NetworkView> RoomClient::FindView(int view_id) const {
    auto it = views_.find(view_id);
    return it == views_.end() ? nullptr : it->second;
}

bool RoomClient::Rpc(int view_id, const std::string& method, RpcTarget target, const ValueList& args) {
    // This form has no parameter for the actor, so a call meant for one player could not name him.
    if (target == RpcTarget::Player) {
        Log::Error("[RoomClient] Rpc " + method + ": use RpcTo for one player");
        return false;
    }
    if (!in_room() || view_id <= 0 || method.empty() || method.size() > limits_.max_name ||
        args.size() > limits_.max_values)
        return false;
    WireWriter w(RoomOp::Rpc, 5);
    // The fourth field is the target actor, used by RpcTo() and 0 here.
    w.Int(view_id).Text(method).Int(static_cast<int>(target)).Int(0).Values(args);
    if (!Send(w)) return false;
    // For these targets our own handler runs immediately, before this function returns and without
    // waiting for the server. The sent time is therefore our estimate of the server's clock.
    if (target == RpcTarget::All || target == RpcTarget::AllBuffered) {
        RpcCall call{view_id, method, args, local_actor_, server_time()};
        InvokeRpc(call);
    }
    return true;
}

// Sends to one player through the server. The handler is not invoked from here, not even when
// actor is our own number.
bool RoomClient::RpcTo(int view_id, const std::string& method, int actor, const ValueList& args) {
    if (!in_room() || view_id <= 0 || method.empty() || method.size() > limits_.max_name ||
        args.size() > limits_.max_values)
        return false;
    WireWriter w(RoomOp::Rpc, 5);
    w.Int(view_id).Text(method).Int(static_cast<int>(RpcTarget::Player)).Int(actor).Values(args);
    return Send(w);
}

}  // namespace engine::net
