/*
 * Runs RoomServerCore on a thread of its own and connects it to ENet. Loop() turns ENet events
 * into calls on the core, and the core answers through Transport, which maps connection ids back
 * to peers. While the thread runs, it alone handles the ENet host, the peers and the core; other
 * threads reach the core by queuing a command with RunOnNetworkThread(). Start() builds host,
 * transport, core and thread in that order, and Stop() joins the thread before it takes the rest
 * apart.
 */
#include "services/room/RoomServer.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>

#include "engine/core/Log.h"
#include "engine/net/Enet.h"

namespace roomsvc {

using engine::Log;
using engine::net::DisconnectCause;

namespace {
// Uses the steady clock, so changes to the system time can't make timeouts jump.
double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

// The sending side as the core sees it, plus the connection tables that Loop() keeps. An id that
// is no longer in `peers` is skipped without an error, so the core may still send to a connection
// that has just gone.
class RoomServer::Transport : public RoomTransport {
public:
    ENetHost* host = nullptr;
    std::map<ConnId, ENetPeer*> peers;
    std::map<enet_uint32, int> per_address;  // live connections per remote IPv4 address
    std::uint64_t refused_by_address = 0;
    double refusal_logged_at = -1;
    // Starts at 1 because 0 means "no connection" in a peer's data pointer.
    ConnId next_id = 1;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    void Send(ConnId to, std::uint8_t channel, const std::uint8_t* data, std::size_t size) override {
        auto it = peers.find(to);
        if (it == peers.end()) return;
        ENetPacket* packet = enet_packet_create(data, size, Flags(channel));
        // ENet takes over a packet only when the send succeeds; after a failure it must be
        // destroyed here or it leaks.
        if (enet_peer_send(it->second, channel, packet) != 0) enet_packet_destroy(packet);
    }
    void SendMany(const std::vector<ConnId>& to, std::uint8_t channel, const std::uint8_t* data,
                  std::size_t size) override {
        // One packet shared by every receiver (ENet counts its references).
        ENetPacket* packet = enet_packet_create(data, size, Flags(channel));
        // One successful send is enough for ENet to own the packet and free it after the last
        // receiver. It is destroyed here only if nobody took it, which includes an empty list.
        bool sent = false;
        for (ConnId id : to) {
            auto it = peers.find(id);
            if (it != peers.end() && enet_peer_send(it->second, channel, packet) == 0) sent = true;
        }
        if (!sent) enet_packet_destroy(packet);
    }
    void SendShared(ConnId to, std::uint8_t channel,
                    const std::shared_ptr<const std::vector<std::uint8_t>>& bytes) override {
        auto it = peers.find(to);
        if (it == peers.end()) return;
        // The packet points into the kept buffer and holds a reference until ENet is done with it.
        auto* hold = new std::shared_ptr<const std::vector<std::uint8_t>>(bytes);
        ENetPacket* packet = enet_packet_create((*hold)->data(), (*hold)->size(),
                                                Flags(channel) | ENET_PACKET_FLAG_NO_ALLOCATE);
        if (!packet) {
            delete hold;
            return;
        }
        // NO_ALLOCATE makes ENet use the buffer without copying or freeing it, so the callback
        // only drops this reference. It also runs through enet_packet_destroy when the send below
        // fails, so `hold` needs no separate delete there.
        packet->userData = hold;
        packet->freeCallback = [](ENetPacket* p) {
            delete static_cast<std::shared_ptr<const std::vector<std::uint8_t>>*>(p->userData);
        };
        if (enet_peer_send(it->second, channel, packet) != 0) enet_packet_destroy(packet);
    }
    void Disconnect(ConnId who, DisconnectCause cause) override {
        auto it = peers.find(who);
        if (it == peers.end()) return;
        // After what is queued for him, so he reads the last answers before the cause.
        enet_peer_disconnect_later(it->second, static_cast<enet_uint32>(cause));
    }
    static enet_uint32 Flags(std::uint8_t channel) {
        return channel == engine::net::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
    }
};

RoomServer::RoomServer(RoomServerSettings settings) : settings_(std::move(settings)) {}

RoomServer::~RoomServer() {
    Stop();
}

// Seconds since this start of the server, or 0 while it is not running. Each Start() makes a new
// Transport, so the clock begins again from zero.
double RoomServer::now() const {
    return transport_ ? Seconds(transport_->start) : 0.0;
}

bool RoomServer::Start() {
    if (running_) return true;
    if (!engine::net::EnsureEnet()) {
        Log::Error("[RoomServer] ENet could not be initialised");
        return false;
    }
    ENetAddress address{};
    // Tries the text as a numeric address first and falls back to a name lookup, which may block.
    if (enet_address_set_host_ip(&address, settings_.bind_address.c_str()) != 0 &&
        enet_address_set_host(&address, settings_.bind_address.c_str()) != 0) {
        Log::Error("[RoomServer] Bad bind address " + settings_.bind_address);
        return false;
    }
    address.port = settings_.port;
    ENetHost* host = enet_host_create(&address, static_cast<size_t>(settings_.max_connections),
                                      engine::net::kChannelCount, 0, 0);
    if (!host) {
        Log::Error("[RoomServer] Cannot bind " + settings_.bind_address + ":" +
                   std::to_string(settings_.port));
        return false;
    }
    // ENet's own bound only guards memory; our decoder applies the real one, with a log line.
    host->maximumPacketSize = std::max<size_t>(settings_.limits.max_packet_bytes * 4, 1024 * 1024);
    ENetAddress bound{};
    // Reads the port back from the socket, because with port 0 in the settings the system picks
    // one.
    enet_socket_get_address(host->socket, &bound);
    port_ = bound.port;
    transport_ = std::make_unique<Transport>();
    transport_->host = host;
    core_ = std::make_unique<RoomServerCore>(settings_, *transport_);
    stop_ = false;
    running_ = true;
    // Started last: Loop() uses transport_, core_ and stop_ at once, without a lock.
    thread_ = std::thread([this] { Loop(); });
    Log::Info("[RoomServer] Listening on " + settings_.bind_address + ":" + std::to_string(port_) +
              "; limits:\n" + settings_.Describe());
    return true;
}

void RoomServer::Stop(bool notify_clients) {
    if (!running_) return;
    stop_ = true;
    // Must come before anything below. ENet hosts are not made for use from two threads, and
    // Loop() still works with the host until it ends.
    if (thread_.joinable()) thread_.join();
    running_ = false;
    if (notify_clients) {
        // These disconnects raise no events, so `peers` doesn't change during the loop and the
        // core gets no OnDisconnect() for them.
        for (auto& [id, peer] : transport_->peers)
            enet_peer_disconnect_now(peer, static_cast<enet_uint32>(DisconnectCause::ServerNoReason));
        enet_host_flush(transport_->host);
    }
    enet_host_destroy(transport_->host);
    // The core holds a reference to the transport, so it has to go first.
    core_.reset();
    transport_.reset();
}

// Each pass runs the queued commands, handles the ENet events, ticks the core and sends what has
// piled up. stop_ is read once per pass.
void RoomServer::Loop() {
    Transport& t = *transport_;
    while (!stop_) {
        std::vector<std::function<void()>> commands;
        {
            std::lock_guard lock(commands_mutex_);
            // Swapping keeps the lock short: commands run without it, so other threads can queue
            // more in the meantime.
            commands.swap(commands_);
        }
        for (auto& fn : commands) fn();

        ENetEvent ev;
        // Waits up to 1 ms for traffic, which keeps an idle server from spinning and still ticks
        // the core often.
        int got = enet_host_service(t.host, &ev, 1);
        while (got > 0) {
            double now = Seconds(t.start);
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    // One address may not take every slot.
                    int& from_address = t.per_address[ev.peer->address.host];
                    if (from_address >= settings_.max_connections_per_address) {
                        ++t.refused_by_address;
                        // At most one warning a second, so a flood of refused connections can't
                        // fill the log; the running total still counts them all.
                        if (t.refusal_logged_at < 0 || now - t.refusal_logged_at >= 1.0) {
                            t.refusal_logged_at = now;
                            Log::Warning("[RoomServer] Refused a connection: " + std::to_string(from_address) +
                                         " connections from its address already (" +
                                         std::to_string(t.refused_by_address) + " refused so far)");
                        }
                        // Null data marks a peer that was never counted or given to the core, so
                        // the disconnect branch would skip it.
                        ev.peer->data = nullptr;
                        enet_peer_disconnect_now(ev.peer, static_cast<enet_uint32>(DisconnectCause::ServerLogic));
                        break;
                    }
                    ++from_address;
                    ConnId id = t.next_id++;
                    // Skips 0 when the counter wraps around.
                    if (t.next_id == 0) t.next_id = 1;
                    ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
                    t.peers[id] = ev.peer;
                    auto timeout = static_cast<enet_uint32>(settings_.peer_timeout_ms);
                    // The 0 keeps ENet's default retry limit. A setting of 10000 ms gives a
                    // minimum of 5000 and a maximum of 10000; a setting of 3000 makes both 3000.
                    enet_peer_timeout(ev.peer, 0, std::min<enet_uint32>(timeout, 5000), timeout);
                    core_->OnConnect(id, now);
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE: {
                    auto id = static_cast<ConnId>(reinterpret_cast<uintptr_t>(ev.peer->data));
                    core_->OnReceive(id, ev.channelID, ev.packet->data, ev.packet->dataLength, now);
                    // The bytes are valid only during OnReceive(), so the core must copy what it
                    // wants to keep.
                    enet_packet_destroy(ev.packet);
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT: {
                    auto id = static_cast<ConnId>(reinterpret_cast<uintptr_t>(ev.peer->data));
                    ev.peer->data = nullptr;
                    if (id) {
                        t.peers.erase(id);
                        auto a = t.per_address.find(ev.peer->address.host);
                        // Undoes the count made on connect and removes the entry at zero, so the
                        // map holds only addresses with live connections.
                        if (a != t.per_address.end() && --a->second <= 0) t.per_address.erase(a);
                        core_->OnDisconnect(id, now);
                    }
                    break;
                }
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
            // Takes further events that are already waiting, without going back to the socket, so
            // the tick below is not put off by new traffic.
            got = enet_host_check_events(t.host, &ev);
        }
        core_->Tick(Seconds(t.start));
        enet_host_flush(t.host);
    }
}

// Blocks until Loop() has run `fn`. It must not be called from the network thread, which would
// then wait for itself. When the server is not running, `fn` is not called at all.
void RoomServer::RunOnNetworkThread(const std::function<void(RoomServerCore&)>& fn) {
    if (!running_) return;
    std::promise<void> done;
    auto future = done.get_future();
    {
        std::lock_guard lock(commands_mutex_);
        // Capturing by reference works because this call stays in wait() until the command has
        // finished with `fn` and `done`.
        commands_.push_back([&] {
            fn(*core_);
            done.set_value();
        });
    }
    future.wait();
}

// Returns the core's count, or 0 when the server is not running, since the command is then
// skipped.
int RoomServer::KickUser(const std::string& user_id, DisconnectCause cause) {
    int n = 0;
    RunOnNetworkThread([&](RoomServerCore& core) { n = core.KickUser(user_id, cause); });
    return n;
}

// The copy is made on the network thread between two event rounds, so its figures belong together.
RoomServerStats RoomServer::stats() {
    RoomServerStats s;
    RunOnNetworkThread([&](RoomServerCore& core) { s = core.stats(); });
    return s;
}

}  // namespace roomsvc
