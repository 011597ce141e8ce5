#include "services/room/RoomServerCore.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/net/WireReader.h"
#include "engine/net/WireWriter.h"

namespace roomsvc {

using namespace engine::net;
using engine::Log;

void RoomTransport::SendMany(const std::vector<ConnId>& to, std::uint8_t channel, const std::uint8_t* data,
                             std::size_t size) {
    for (ConnId id : to) Send(id, channel, data, size);
}

void RoomTransport::SendShared(ConnId to, std::uint8_t channel,
                               const std::shared_ptr<const std::vector<std::uint8_t>>& packet) {
    Send(to, channel, packet->data(), packet->size());
}

struct RoomServerCore::Conn {
    ConnId id = 0;
    bool hello = false;
    std::string version;
    std::string nick;
    std::string user_id;
    bool in_lobby = false;
    std::string room;  // name of the room in this connection's partition, empty when none
    int actor = 0;
    double drop_window = -1;
    int drop_lines = 0;
    int drops_unlogged = 0;
    double connected_at = 0;
    bool closing = false;            // told to go; its disconnect is on the way
    double last_game_message = 0;    // anything but clock requests
    int wrong_secrets = 0;           // in a row
    double secret_retry_at = 0;
};

struct RoomServerCore::Player {
    int actor = 0;
    ConnId conn = 0;  // 0 while inactive
    std::string nick;
    std::string user_id;
    PropertyTable props;
    bool inactive = false;
    double inactive_since = 0;
    std::string rejoin_token;
};

struct RoomServerCore::CacheEntry {
    int sender = 0;  // 0: the room's own (room objects)
    int view_id = 0;
    // Shared with the transport, so a joiner's replay does not copy the buffer.
    std::shared_ptr<const std::vector<std::uint8_t>> packet;
};

struct RoomServerCore::Object {
    int view_id = 0;
    int owner = 0;  // 0: a room object
};

struct RoomServerCore::SRoom {
    std::string name;
    std::string version;
    RoomOptions opts;
    PropertyTable props;
    int next_actor = 1;
    int master = 0;
    std::map<int, Player> players;
    std::vector<CacheEntry> cache;
    std::size_t cache_bytes = 0;
    std::map<int, std::size_t> cache_bytes_by;  // per sender
    std::deque<double> wrong_secrets;           // times of wrong tries in the last minute
    std::map<int, Object> objects;
    double empty_since = -1;
    std::uint64_t seq = 0;
    bool listed = false;  // the lobby currently shows it
    bool doomed = false;  // destroyed; erased after the current request

    int active_count() const {
        int n = 0;
        for (const auto& [a, p] : players) n += p.inactive ? 0 : 1;
        return n;
    }
    int cap() const { return opts.max_players == 0 ? kMaxPlayersPerRoom : opts.max_players; }
    const Player* player(int actor) const {
        auto it = players.find(actor);
        return it == players.end() ? nullptr : &it->second;
    }
    bool active(int actor) const {
        const Player* p = player(actor);
        return p && !p->inactive;
    }
    int next_after(int actor) const {
        std::vector<int> act;
        for (const auto& [a, p] : players)
            if (!p.inactive) act.push_back(a);
        if (act.size() < 2) return 0;
        for (int a : act)
            if (a > actor) return a;
        return act.front();
    }
};

struct RoomServerCore::Partition {
    std::set<ConnId> lobby;
    std::map<std::string, std::unique_ptr<SRoom>> rooms;
    std::set<std::string> dirty;
    std::set<std::string> removed;  // listed rooms that are gone
    int conns = 0;                  // connections that said hello with this version
};

RoomServerCore::RoomServerCore(RoomServerSettings settings, RoomTransport& transport)
    : settings_(std::move(settings)), transport_(transport) {}

RoomServerCore::~RoomServerCore() = default;

// Rejoin tokens and generated user ids let their holder act as a player: 128 bits from the
// system's cryptographic generator, never from a seeded one that a few samples give away.
std::string RoomServerCore::NewToken() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no cryptographic random bytes");
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Connections

void RoomServerCore::OnConnect(ConnId id, double now) {
    if (id == 0 || conns_.count(id)) return;
    auto c = std::make_unique<Conn>();
    c->id = id;
    c->connected_at = now;
    conns_[id] = std::move(c);
    stats_.connections = static_cast<int>(conns_.size());
    // Connections that never say hello must not hold every slot: past the bound the oldest
    // silent one goes, so a newcomer always finds room.
    int pending = 0;
    Conn* oldest = nullptr;
    for (auto& [cid, conn] : conns_) {
        if (conn->hello || conn->closing) continue;
        ++pending;
        if (cid != id && (!oldest || conn->connected_at < oldest->connected_at)) oldest = conn.get();
    }
    if (pending > settings_.max_pending_connections && oldest) {
        Log::Warning("[RoomServer] " + std::to_string(pending) + " connections without a hello; dropping connection " +
                     std::to_string(oldest->id));
        oldest->closing = true;
        ++stats_.silent_dropped;
        transport_.Disconnect(oldest->id, DisconnectCause::ServerTimeout);
    }
}

void RoomServerCore::OnDisconnect(ConnId id, double now) {
    auto it = conns_.find(id);
    if (it == conns_.end()) return;
    Conn& c = *it->second;
    // A dropped player is held for a rejoin when the room keeps players.
    if (!c.room.empty()) LeaveRoom(c, true, now);
    if (c.in_lobby) PartitionOf(c.version).lobby.erase(c.id);
    const bool had_hello = c.hello;
    const std::string version = c.version;
    if (had_hello) {
        --users_;
        PartitionOf(version).conns--;
    }
    conns_.erase(it);
    stats_.connections = static_cast<int>(conns_.size());
    ReapRooms();
    if (had_hello) ReleasePartition(version);
}

// A game version no connection and no room uses any more frees its place under the cap.
void RoomServerCore::ReleasePartition(const std::string& version) {
    auto it = partitions_.find(version);
    if (it != partitions_.end() && it->second->conns <= 0 && it->second->rooms.empty() && it->second->lobby.empty())
        partitions_.erase(it);
}

int RoomServerCore::KickUser(const std::string& user_id, DisconnectCause cause) {
    int n = 0;
    for (auto& [id, c] : conns_) {
        if (c->hello && c->user_id == user_id) {
            transport_.Disconnect(id, cause);
            ++n;
        }
    }
    return n;
}

void RoomServerCore::OnReceive(ConnId id, std::uint8_t channel, const std::uint8_t* data, std::size_t size,
                               double now) {
    auto it = conns_.find(id);
    if (it == conns_.end()) return;
    Conn& c = *it->second;
    now_ = now;
    ++stats_.packets_in;
    std::string error;
    auto reader = WireReader::Decode(data, size, settings_.limits, &error);
    if (!reader) {
        Drop(c, "packet", error);
        return;
    }
    // What shows a player at work: the worker thread's clock requests go on while a game hangs.
    if (reader->op() != RoomOp::TimeRequest) c.last_game_message = now;
    try {
        Handle(c, *reader, channel, now);
    } catch (const WireError& e) {
        Drop(c, RoomOpName(reader->op()), e.what());
    }
    ReapRooms();
}

void RoomServerCore::Drop(Conn& c, const char* op, const std::string& reason) {
    ++stats_.packets_dropped;
    Note(c, "[RoomServer] Dropped " + std::string(op) + " from connection " + std::to_string(c.id) +
                (c.actor ? " (actor " + std::to_string(c.actor) + ")" : std::string()) + ": " + reason);
}

void RoomServerCore::Note(Conn& c, const std::string& line) {
    // Throttled per connection, so a flood of garbage cannot flood the log.
    if (c.drop_window < 0 || now_ - c.drop_window >= 1.0) {
        if (c.drops_unlogged > 0)
            Log::Warning("[RoomServer] Dropped " + std::to_string(c.drops_unlogged) +
                         " more packets from connection " + std::to_string(c.id));
        c.drop_window = now_;
        c.drop_lines = 0;
        c.drops_unlogged = 0;
    }
    if (c.drop_lines < settings_.drop_log_lines_per_second) {
        ++c.drop_lines;
        Log::Warning(line);
    } else {
        ++c.drops_unlogged;
    }
}

void RoomServerCore::Fail(Conn& c, RoomOp op, RoomError code, const std::string& message) {
    WireWriter w(RoomOp::OpFailed, 3);
    w.Int(static_cast<int>(op)).Int(static_cast<int>(code)).Text(message);
    Send(c.id, w);
}

void RoomServerCore::Send(ConnId to, const WireWriter& w, std::uint8_t channel) {
    ++stats_.packets_out;
    transport_.Send(to, channel, reinterpret_cast<const std::uint8_t*>(w.data()), w.size());
}

void RoomServerCore::SendToRoom(SRoom& room, const WireWriter& w, int except_actor, std::uint8_t channel) {
    std::vector<ConnId> to;
    to.reserve(room.players.size());
    for (const auto& [actor, p] : room.players)
        if (actor != except_actor && !p.inactive && p.conn) to.push_back(p.conn);
    if (to.empty()) return;
    stats_.packets_out += to.size();
    transport_.SendMany(to, channel, reinterpret_cast<const std::uint8_t*>(w.data()), w.size());
}

RoomServerCore::Partition& RoomServerCore::PartitionOf(const std::string& version) {
    auto& p = partitions_[version];
    if (!p) p = std::make_unique<Partition>();
    return *p;
}

RoomServerCore::SRoom* RoomServerCore::FindRoom(const Conn& c) {
    if (c.room.empty()) return nullptr;
    auto pit = partitions_.find(c.version);
    if (pit == partitions_.end()) return nullptr;
    auto it = pit->second->rooms.find(c.room);
    return it == pit->second->rooms.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------
// Dispatch

void RoomServerCore::Handle(Conn& c, WireReader& r, std::uint8_t channel, double now) {
    RoomOp op = r.op();
    if (op == RoomOp::Hello) return OnHello(c, r, now);
    if (!c.hello) return Drop(c, RoomOpName(op), "sent before the hello");
    if (op == RoomOp::TimeRequest) {
        double client_time = r.Double();
        r.ExpectEnd();
        WireWriter w(RoomOp::TimeReply, 2);
        w.Double(client_time).Double(now);
        return Send(c.id, w);
    }
    if (op == RoomOp::Stream) return OnStream(c, r, now);
    if (channel != kReliableChannel) return Drop(c, RoomOpName(op), "sent on the stream channel");
    switch (op) {
        case RoomOp::JoinLobby:
            r.ExpectEnd();
            return OnJoinLobby(c);
        case RoomOp::LeaveLobby:
            r.ExpectEnd();
            return OnLeaveLobby(c);
        case RoomOp::CreateRoom:
            return OnCreateRoom(c, r, now);
        case RoomOp::JoinRoom:
            return OnJoinRoom(c, r, now);
        case RoomOp::JoinRandom:
            return OnJoinRandom(c, r, now);
        case RoomOp::RejoinRoom:
            return OnRejoinRoom(c, r, now);
        case RoomOp::LeaveRoom:
            return OnLeaveRoom(c, r, now);
        case RoomOp::SetRoomProps:
            return OnSetRoomProps(c, r);
        case RoomOp::SetPlayerProps:
            return OnSetPlayerProps(c, r);
        case RoomOp::SetMaster:
            return OnSetMaster(c, r);
        case RoomOp::SetRoomFlags:
            return OnSetRoomFlags(c, r);
        case RoomOp::SetNickName:
            return OnSetNickName(c, r);
        case RoomOp::Rpc:
            return OnRpc(c, r, now);
        case RoomOp::Instantiate:
            return OnInstantiate(c, r, now);
        case RoomOp::Destroy:
            return OnDestroy(c, r);
        default:
            return Drop(c, RoomOpName(op), "not a request");
    }
}

void RoomServerCore::OnHello(Conn& c, WireReader& r, double now) {
    if (c.hello) return Drop(c, "Hello", "second hello");
    auto protocol = r.Int(0, UINT32_MAX);
    std::string version = r.Text(settings_.limits.max_name);
    std::string app_id = r.Text(settings_.limits.max_name);
    std::string nick = r.Text(settings_.limits.max_name);
    std::string user_id = r.Text(settings_.limits.max_user_id);
    r.ExpectEnd();
    (void)app_id;
    if (protocol != kRoomProtocolVersion) {
        Log::Warning("[RoomServer] Connection " + std::to_string(c.id) + " speaks protocol " +
                     std::to_string(protocol) + "; refused");
        transport_.Disconnect(c.id, DisconnectCause::ServerLogic);
        return;
    }
    if (settings_.max_users > 0 && users_ >= settings_.max_users) {
        Log::Warning("[RoomServer] Connection " + std::to_string(c.id) + " refused: user limit reached");
        transport_.Disconnect(c.id, DisconnectCause::MaxUsersReached);
        return;
    }
    if (!partitions_.count(version) && static_cast<int>(partitions_.size()) >= settings_.max_game_versions) {
        Log::Warning("[RoomServer] Connection " + std::to_string(c.id) + " refused: already " +
                     std::to_string(partitions_.size()) + " game versions in use");
        transport_.Disconnect(c.id, DisconnectCause::ServerLogic);
        return;
    }
    c.hello = true;
    ++users_;
    PartitionOf(version).conns++;
    c.version = version;
    c.nick = nick;
    c.user_id = user_id.empty() ? NewToken() : user_id;
    WireWriter w(RoomOp::Welcome, 2);
    w.Text(c.user_id).Double(now);
    Send(c.id, w);
}

// ---------------------------------------------------------------------------------------------
// Lobby

void RoomServerCore::WriteRoomEntry(WireWriter& w, const SRoom& room, bool removed) const {
    PropertyTable visible;
    for (const auto& key : room.opts.lobby_properties) {
        auto it = room.props.find(key);
        if (it != room.props.end()) visible[key] = it->second;
    }
    w.Array(8)
        .Text(room.name)
        .Table(visible)
        .Bool(room.opts.is_visible)
        .Bool(removed)
        .Int(room.active_count())
        .Int(room.opts.max_players)
        .Bool(room.opts.is_open)
        .Bool(!room.opts.join_secret.empty());
}

void RoomServerCore::OnJoinLobby(Conn& c) {
    if (!c.room.empty()) return Drop(c, "JoinLobby", "in a room");
    Partition& part = PartitionOf(c.version);
    c.in_lobby = true;
    part.lobby.insert(c.id);
    Send(c.id, WireWriter(RoomOp::JoinedLobby, 0));
    // The full list, in chunks that stay well inside a packet.
    std::vector<const SRoom*> listed;
    for (const auto& [name, room] : part.rooms)
        if (room->opts.is_visible) listed.push_back(room.get());
    constexpr std::size_t kChunk = 32;
    std::size_t i = 0;
    do {
        std::size_t n = std::min(kChunk, listed.size() - i);
        WireWriter w(RoomOp::RoomList, 3);
        w.Bool(i == 0).Int(static_cast<std::int64_t>(part.rooms.size())).Array(static_cast<std::uint32_t>(n));
        for (std::size_t k = 0; k < n; ++k) WriteRoomEntry(w, *listed[i + k], false);
        Send(c.id, w);
        i += n;
    } while (i < listed.size());
}

void RoomServerCore::OnLeaveLobby(Conn& c) {
    if (!c.in_lobby) return Drop(c, "LeaveLobby", "not in the lobby");
    c.in_lobby = false;
    PartitionOf(c.version).lobby.erase(c.id);
    Send(c.id, WireWriter(RoomOp::LeftLobby, 0));
}

void RoomServerCore::MarkDirty(SRoom& room) {
    PartitionOf(room.version).dirty.insert(room.name);
}

void RoomServerCore::FlushLobby(Partition& part) {
    if (part.dirty.empty() && part.removed.empty()) return;
    struct Entry {
        const SRoom* room;
        std::string name;
        bool removed;
    };
    std::vector<Entry> entries;
    for (const auto& name : part.removed) entries.push_back({nullptr, name, true});
    for (const auto& name : part.dirty) {
        auto it = part.rooms.find(name);
        if (it == part.rooms.end()) continue;
        SRoom& room = *it->second;
        if (room.opts.is_visible) {
            room.listed = true;
            entries.push_back({&room, name, false});
        } else if (room.listed) {
            room.listed = false;
            entries.push_back({&room, name, true});
        }
    }
    part.dirty.clear();
    part.removed.clear();
    if (entries.empty() || part.lobby.empty()) return;
    constexpr std::size_t kChunk = 32;
    for (std::size_t i = 0; i < entries.size(); i += kChunk) {
        std::size_t n = std::min(kChunk, entries.size() - i);
        WireWriter w(RoomOp::RoomList, 3);
        w.Bool(false).Int(static_cast<std::int64_t>(part.rooms.size())).Array(static_cast<std::uint32_t>(n));
        for (std::size_t k = 0; k < n; ++k) {
            const Entry& e = entries[i + k];
            if (e.room) {
                WriteRoomEntry(w, *e.room, e.removed);
            } else {
                w.Array(8).Text(e.name).Table({}).Bool(false).Bool(true).Int(0).Int(0).Bool(false).Bool(
                    false);
            }
        }
        std::vector<ConnId> to(part.lobby.begin(), part.lobby.end());
        stats_.packets_out += to.size();
        transport_.SendMany(to, kReliableChannel, reinterpret_cast<const std::uint8_t*>(w.data()), w.size());
    }
}

// ---------------------------------------------------------------------------------------------
// Rooms

bool RoomServerCore::MergeTable(PropertyTable& into, const PropertyTable& changes, bool delete_null,
                                std::string* why) const {
    PropertyTable result = into;
    for (const auto& [key, value] : changes) {
        if (value.is_null() && delete_null)
            result.erase(key);
        else
            result[key] = value;
    }
    if (result.size() > settings_.limits.max_table_entries) {
        *why =
            "the table would hold more than " + std::to_string(settings_.limits.max_table_entries) + " keys";
        return false;
    }
    into = std::move(result);
    return true;
}

void RoomServerCore::OnCreateRoom(Conn& c, WireReader& r, double now) {
    const WireLimits& L = settings_.limits;
    std::string name = r.Text(L.max_name);
    RoomOptions o;
    o.max_players = static_cast<std::uint8_t>(r.Int(0, 255));
    o.is_visible = r.Bool();
    o.is_open = r.Bool();
    o.publish_user_id = r.Bool();
    o.delete_null_properties = r.Bool();
    o.player_ttl_ms = static_cast<std::int32_t>(r.Int(0, settings_.max_ttl_ms));
    o.empty_room_ttl_ms = static_cast<std::int32_t>(r.Int(0, settings_.max_ttl_ms));
    o.cleanup_cache_on_leave = r.Bool();
    o.broadcast_props_to_all = r.Bool();
    PropertyTable props = r.Table();
    o.lobby_properties = r.TextList(L.max_table_entries, L.max_key);
    o.join_secret = r.Text(L.max_name);
    r.ExpectEnd();

    if (!c.room.empty()) return Fail(c, RoomOp::CreateRoom, RoomError::NotAllowed, "already in a room");
    Partition& part = PartitionOf(c.version);
    if (static_cast<int>(part.rooms.size()) >= settings_.max_rooms_per_version ||
        stats_.rooms >= settings_.max_rooms_total)
        return Fail(c, RoomOp::CreateRoom, RoomError::TooManyRooms, "too many rooms");
    if (name.empty()) {
        do name = NewToken().substr(0, 12);
        while (part.rooms.count(name));
    }
    if (part.rooms.count(name))
        return Fail(c, RoomOp::CreateRoom, RoomError::RoomAlreadyExists, "room exists");
    std::string why;
    if (!MergeTable(o.custom_properties, props, o.delete_null_properties, &why))
        return Fail(c, RoomOp::CreateRoom, RoomError::InvalidRequest, why);

    auto room = std::make_unique<SRoom>();
    room->name = name;
    room->version = c.version;
    room->props = o.custom_properties;
    room->opts = std::move(o);
    room->seq = ++room_seq_;
    SRoom& ref = *room;
    part.rooms[name] = std::move(room);
    stats_.rooms++;

    Send(c.id, WireWriter(RoomOp::CreatedRoom, 0));
    Player p;
    p.actor = ref.next_actor++;
    EnterRoom(c, ref, p, now);
}

void RoomServerCore::EnterRoom(Conn& c, SRoom& room, Player& fresh, double) {
    if (c.in_lobby) {
        c.in_lobby = false;
        PartitionOf(c.version).lobby.erase(c.id);
    }
    bool rejoin = room.players.count(fresh.actor) > 0;
    Player& p = room.players[fresh.actor];
    if (!rejoin) {
        p = fresh;
        p.rejoin_token = NewToken();
    }
    p.conn = c.id;
    p.nick = c.nick;
    p.user_id = c.user_id;
    p.inactive = false;
    c.room = room.name;
    c.actor = p.actor;
    room.empty_since = -1;
    bool new_master = false;
    if (room.master == 0 || !room.active(room.master)) {
        room.master = p.actor;
        new_master = true;
    }
    // The others hear of him first, so any later event of his finds him known.
    {
        WireWriter w(RoomOp::PlayerEntered, 4);
        w.Int(p.actor)
            .Text(p.nick)
            .Text(room.opts.publish_user_id ? p.user_id : std::string())
            .Table(p.props);
        SendToRoom(room, w, p.actor);
    }
    if (new_master && room.players.size() > 1) {
        WireWriter w(RoomOp::MasterSwitched, 1);
        w.Int(room.master);
        SendToRoom(room, w, p.actor);
    }
    SendJoined(c, room, p);
    MarkDirty(room);
}

void RoomServerCore::SendJoined(Conn& c, SRoom& room, const Player& me) {
    const RoomOptions& o = room.opts;
    WireWriter w(RoomOp::JoinedRoom, 16);
    w.Text(room.name)
        .Table(room.props)
        .TextList(o.lobby_properties)
        .Int(o.max_players)
        .Bool(o.is_open)
        .Bool(o.is_visible)
        .Int(o.player_ttl_ms)
        .Int(o.empty_room_ttl_ms)
        .Bool(o.publish_user_id)
        .Bool(o.delete_null_properties)
        .Bool(o.cleanup_cache_on_leave)
        .Bool(o.broadcast_props_to_all)
        .Int(room.master);
    w.Array(static_cast<std::uint32_t>(room.players.size()));
    for (const auto& [actor, p] : room.players) {
        bool show_id = o.publish_user_id || actor == me.actor;
        w.Array(5)
            .Int(actor)
            .Text(p.nick)
            .Text(show_id ? p.user_id : std::string())
            .Table(p.props)
            .Bool(p.inactive);
    }
    w.Int(me.actor).Text(me.rejoin_token);
    Send(c.id, w);
    // Then everything buffered, in the order it was sent.
    for (const auto& e : room.cache) {
        ++stats_.packets_out;
        transport_.SendShared(c.id, kReliableChannel, e.packet);
    }
}

void RoomServerCore::OnJoinRoom(Conn& c, WireReader& r, double now) {
    std::string name = r.Text(settings_.limits.max_name);
    std::string secret = r.Text(settings_.limits.max_name);
    r.ExpectEnd();
    if (!c.room.empty()) return Fail(c, RoomOp::JoinRoom, RoomError::NotAllowed, "already in a room");
    Partition& part = PartitionOf(c.version);
    auto it = part.rooms.find(name);
    if (it == part.rooms.end()) return Fail(c, RoomOp::JoinRoom, RoomError::RoomNotFound, "no such room");
    SRoom& room = *it->second;
    if (!room.opts.is_open) return Fail(c, RoomOp::JoinRoom, RoomError::RoomClosed, "room is closed");
    if (static_cast<int>(room.players.size()) >= room.cap() || room.next_actor > kMaxActorNumber)
        return Fail(c, RoomOp::JoinRoom, RoomError::RoomFull, "room is full");
    if (room.opts.join_secret.empty() && !secret.empty())
        return Fail(c, RoomOp::JoinRoom, RoomError::WrongSecret, "wrong room secret");
    if (!room.opts.join_secret.empty() && !SecretAllowed(c, room, secret, now)) return;
    Player p;
    p.actor = room.next_actor++;
    EnterRoom(c, room, p, now);
}

void RoomServerCore::OnJoinRandom(Conn& c, WireReader& r, double now) {
    PropertyTable expected = r.Table();
    int expected_max = static_cast<int>(r.Int(0, 255));
    r.ExpectEnd();
    if (!c.room.empty()) return Fail(c, RoomOp::JoinRandom, RoomError::NotAllowed, "already in a room");
    Partition& part = PartitionOf(c.version);
    SRoom* best = nullptr;
    for (auto& [name, room] : part.rooms) {
        const RoomOptions& o = room->opts;
        if (!o.is_open || !o.is_visible || !o.join_secret.empty()) continue;
        if (static_cast<int>(room->players.size()) >= room->cap() || room->next_actor > kMaxActorNumber)
            continue;
        if (expected_max != 0 && o.max_players != expected_max) continue;
        bool match = true;
        for (const auto& [key, value] : expected) {
            bool listed = std::find(o.lobby_properties.begin(), o.lobby_properties.end(), key) !=
                          o.lobby_properties.end();
            auto pit = room->props.find(key);
            NetValue have = pit == room->props.end() ? NetValue() : pit->second;
            if (!listed || !(have == value)) {
                match = false;
                break;
            }
        }
        // The oldest matching room first, so rooms fill up before new ones are used.
        if (match && (!best || room->seq < best->seq)) best = room.get();
    }
    if (!best) return Fail(c, RoomOp::JoinRandom, RoomError::NoMatchFound, "no match found");
    Player p;
    p.actor = best->next_actor++;
    EnterRoom(c, *best, p, now);
}

void RoomServerCore::OnRejoinRoom(Conn& c, WireReader& r, double now) {
    std::string name = r.Text(settings_.limits.max_name);
    std::string token = r.Text(64);
    r.ExpectEnd();
    if (!c.room.empty()) return Fail(c, RoomOp::RejoinRoom, RoomError::NotAllowed, "already in a room");
    Partition& part = PartitionOf(c.version);
    auto it = part.rooms.find(name);
    if (it == part.rooms.end()) return Fail(c, RoomOp::RejoinRoom, RoomError::RoomNotFound, "no such room");
    SRoom& room = *it->second;
    for (auto& [actor, p] : room.players) {
        if (p.inactive && !token.empty() && p.rejoin_token == token) {
            Player copy = p;
            return EnterRoom(c, room, copy, now);
        }
    }
    Fail(c, RoomOp::RejoinRoom, RoomError::RejoinFailed, "no inactive player with that token");
}

void RoomServerCore::OnLeaveRoom(Conn& c, WireReader& r, double now) {
    bool become_inactive = r.Bool();
    r.ExpectEnd();
    if (c.room.empty()) return Drop(c, "LeaveRoom", "not in a room");
    LeaveRoom(c, become_inactive, now);
    Send(c.id, WireWriter(RoomOp::LeftRoom, 0));
}

void RoomServerCore::LeaveRoom(Conn& c, bool become_inactive, double now) {
    SRoom* room = FindRoom(c);
    int actor = c.actor;
    c.room.clear();
    c.actor = 0;
    if (!room) return;
    if (become_inactive && room->opts.player_ttl_ms > 0)
        DeactivatePlayer(*room, actor, now);
    else
        RemovePlayer(*room, actor, now);
}

void RoomServerCore::DeactivatePlayer(SRoom& room, int actor, double now) {
    auto it = room.players.find(actor);
    if (it == room.players.end()) return;
    it->second.inactive = true;
    it->second.conn = 0;
    it->second.inactive_since = now;
    WireWriter w(RoomOp::PlayerLeft, 2);
    w.Int(actor).Bool(true);
    SendToRoom(room, w, actor);
    PickMasterIfNeeded(room);
    MarkDirty(room);
    CheckRoomEmpty(room, now);
}

void RoomServerCore::RemovePlayer(SRoom& room, int actor, double now) {
    if (!room.players.erase(actor)) return;
    WireWriter w(RoomOp::PlayerLeft, 2);
    w.Int(actor).Bool(false);
    SendToRoom(room, w, actor);
    if (room.opts.cleanup_cache_on_leave) {
        std::vector<int> owned;
        for (const auto& [view, obj] : room.objects)
            if (obj.owner == actor) owned.push_back(view);
        for (int view : owned) DestroyObject(room, view, 0);
        std::erase_if(room.cache, [&](const CacheEntry& e) { return e.sender == actor; });
        RecountCache(room);
    }
    PickMasterIfNeeded(room);
    MarkDirty(room);
    CheckRoomEmpty(room, now);
}

void RoomServerCore::PickMasterIfNeeded(SRoom& room) {
    if (room.master != 0 && room.active(room.master)) return;
    int next = 0;
    for (const auto& [a, p] : room.players) {
        if (!p.inactive) {
            next = a;
            break;
        }
    }
    room.master = next;
    if (next == 0) return;
    WireWriter w(RoomOp::MasterSwitched, 1);
    w.Int(next);
    SendToRoom(room, w, 0);
}

void RoomServerCore::CheckRoomEmpty(SRoom& room, double now) {
    if (room.active_count() > 0) return;
    if (room.empty_since < 0) room.empty_since = now;
    if (room.players.empty() && room.opts.empty_room_ttl_ms == 0) DestroyRoom(room);
}

void RoomServerCore::DestroyRoom(SRoom& room) {
    // Erased by ReapRooms once the current request is done, so no caller holds a dangling room.
    if (room.doomed) return;
    room.doomed = true;
    Partition& part = PartitionOf(room.version);
    if (room.listed) part.removed.insert(room.name);
    part.dirty.erase(room.name);
    doomed_ = true;
}

void RoomServerCore::ReapRooms() {
    if (!doomed_) return;
    doomed_ = false;
    std::vector<std::string> emptied;
    for (auto& [version, part] : partitions_) {
        for (auto it = part->rooms.begin(); it != part->rooms.end();) {
            if (it->second->doomed) {
                stats_.buffered_bytes -= it->second->cache_bytes;
                it = part->rooms.erase(it);
                stats_.rooms--;
            } else {
                ++it;
            }
        }
        if (part->rooms.empty()) emptied.push_back(version);
    }
    for (const auto& version : emptied) ReleasePartition(version);
}

// ---------------------------------------------------------------------------------------------
// The buffer late joiners are sent: bounded in calls and in bytes, per room and per sender.

bool RoomServerCore::CacheHasRoom(const SRoom& room, int actor, std::size_t bytes, std::string* why) {
    if (static_cast<int>(room.cache.size()) >= settings_.max_cached_events_per_room) {
        *why = "the room's buffer is full (" + std::to_string(room.cache.size()) + " calls)";
    } else if (room.cache_bytes + bytes > settings_.max_cached_bytes_per_room) {
        *why = "the room's buffer is full (" + std::to_string(room.cache_bytes) + " of " +
               std::to_string(settings_.max_cached_bytes_per_room) + " bytes)";
    } else {
        auto it = room.cache_bytes_by.find(actor);
        std::size_t mine = it == room.cache_bytes_by.end() ? 0 : it->second;
        if (actor == 0 || mine + bytes <= settings_.max_cached_bytes_per_actor) return true;
        *why = "actor " + std::to_string(actor) + " has " + std::to_string(mine) + " of " +
               std::to_string(settings_.max_cached_bytes_per_actor) + " bytes buffered";
    }
    ++stats_.buffer_refusals;
    return false;
}

void RoomServerCore::AddToCache(SRoom& room, int sender, int view, const WireWriter& w) {
    room.cache.push_back({sender, view, std::make_shared<const std::vector<std::uint8_t>>(w.bytes())});
    room.cache_bytes += w.size();
    room.cache_bytes_by[sender] += w.size();
    stats_.buffered_bytes += w.size();
}

void RoomServerCore::RecountCache(SRoom& room) {
    stats_.buffered_bytes -= room.cache_bytes;
    room.cache_bytes = 0;
    room.cache_bytes_by.clear();
    for (const auto& e : room.cache) {
        room.cache_bytes += e.packet->size();
        room.cache_bytes_by[e.sender] += e.packet->size();
    }
    stats_.buffered_bytes += room.cache_bytes;
}

// Wrong secrets: a connection backs off after a few, doubling each time, and a room takes only
// so many wrong tries a minute from everyone, so guessing a short secret takes days, not seconds.
// During a back-off no secret is checked at all, the right one included.
bool RoomServerCore::SecretAllowed(Conn& c, SRoom& room, const std::string& secret, double now) {
    while (!room.wrong_secrets.empty() && now - room.wrong_secrets.front() >= 60.0) room.wrong_secrets.pop_front();
    if (now < c.secret_retry_at) {
        Fail(c, RoomOp::JoinRoom, RoomError::TooManyTries,
             "too many wrong secrets; try again in " + std::to_string(static_cast<int>(std::ceil(c.secret_retry_at - now))) +
                 " s");
        return false;
    }
    if (static_cast<int>(room.wrong_secrets.size()) >= settings_.secret_tries_per_room_per_minute) {
        Note(c, "[RoomServer] Secret of room " + room.name + " not checked for connection " + std::to_string(c.id) +
                    ": too many wrong tries this minute");
        Fail(c, RoomOp::JoinRoom, RoomError::TooManyTries, "the room takes no more secrets for a while");
        return false;
    }
    if (secret == room.opts.join_secret) {
        c.wrong_secrets = 0;
        return true;
    }
    ++c.wrong_secrets;
    room.wrong_secrets.push_back(now);
    int over = c.wrong_secrets - settings_.secret_tries_per_connection;
    if (over >= 0)
        c.secret_retry_at = now + std::min(60.0, settings_.secret_backoff_ms / 1000.0 * std::pow(2.0, std::min(over, 16)));
    Note(c, "[RoomServer] Wrong secret for room " + room.name + " from connection " + std::to_string(c.id) + " (" +
                std::to_string(c.wrong_secrets) + " in a row, " + std::to_string(room.wrong_secrets.size()) +
                " for the room this minute)");
    Fail(c, RoomOp::JoinRoom, RoomError::WrongSecret, "wrong room secret");
    return false;
}

void RoomServerCore::Tick(double now) {
    now_ = now;
    // Connections that never said hello give their slot back.
    int silent = 0;
    for (auto& [id, c] : conns_) {
        if (c->hello || c->closing || (now - c->connected_at) * 1000.0 < settings_.hello_timeout_ms) continue;
        c->closing = true;
        ++silent;
        transport_.Disconnect(id, DisconnectCause::ServerTimeout);
    }
    if (silent > 0) {
        stats_.silent_dropped += static_cast<std::uint64_t>(silent);
        Log::Warning("[RoomServer] Dropped " + std::to_string(silent) + " connections that sent no hello within " +
                     std::to_string(settings_.hello_timeout_ms) + " ms");
    }
    for (auto& [version, part] : partitions_) {
        for (auto& [name, room] : part->rooms) {
            if (room->doomed) continue;
            std::vector<int> expired;
            for (const auto& [actor, p] : room->players)
                if (p.inactive && (now - p.inactive_since) * 1000.0 >= room->opts.player_ttl_ms)
                    expired.push_back(actor);
            for (int actor : expired) RemovePlayer(*room, actor, now);
            // Inactive players keep the room as long as they may come back.
            if (!room->doomed && room->players.empty() && room->empty_since >= 0 &&
                (now - room->empty_since) * 1000.0 >= room->opts.empty_room_ttl_ms)
                DestroyRoom(*room);
        }
        FlushLobby(*part);
    }
    ReapRooms();
}

// ---------------------------------------------------------------------------------------------
// Properties and master

void RoomServerCore::OnSetRoomProps(Conn& c, WireReader& r) {
    PropertyTable changes = r.Table();
    r.ExpectEnd();
    SRoom* room = FindRoom(c);
    if (!room) return Drop(c, "SetRoomProps", "not in a room");
    if (changes.empty()) return;
    std::string why;
    if (!MergeTable(room->props, changes, room->opts.delete_null_properties, &why))
        return Drop(c, "SetRoomProps", why);
    WireWriter w(RoomOp::RoomPropsChanged, 2);
    w.Int(c.actor).Table(changes);
    SendToRoom(*room, w, room->opts.broadcast_props_to_all ? 0 : c.actor);
    for (const auto& [key, v] : changes) {
        const auto& keys = room->opts.lobby_properties;
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
            MarkDirty(*room);
            break;
        }
    }
}

void RoomServerCore::OnSetPlayerProps(Conn& c, WireReader& r) {
    int actor = static_cast<int>(r.Int(0, kMaxActorNumber));
    PropertyTable changes = r.Table();
    r.ExpectEnd();
    SRoom* room = FindRoom(c);
    if (!room) return Drop(c, "SetPlayerProps", "not in a room");
    if (actor != c.actor)
        return Drop(c, "SetPlayerProps",
                    "actor " + std::to_string(c.actor) + " may not set the properties of actor " +
                        std::to_string(actor));
    if (changes.empty()) return;
    Player& p = room->players[actor];
    std::string why;
    if (!MergeTable(p.props, changes, room->opts.delete_null_properties, &why))
        return Drop(c, "SetPlayerProps", why);
    WireWriter w(RoomOp::PlayerPropsChanged, 3);
    w.Int(c.actor).Int(actor).Table(changes);
    SendToRoom(*room, w, room->opts.broadcast_props_to_all ? 0 : c.actor);
}

void RoomServerCore::OnSetMaster(Conn& c, WireReader& r) {
    int actor = static_cast<int>(r.Int(0, kMaxActorNumber));
    r.ExpectEnd();
    SRoom* room = FindRoom(c);
    if (!room) return Drop(c, "SetMaster", "not in a room");
    if (!room->active(actor))
        return Drop(c, "SetMaster", "actor " + std::to_string(actor) + " is not in the room");
    // The master may hand over to anyone; the master's next player may only take over himself.
    bool from_master = c.actor == room->master;
    bool take_over = actor == c.actor && c.actor == room->next_after(room->master);
    if (!from_master && !take_over)
        return Drop(c, "SetMaster",
                    "actor " + std::to_string(c.actor) + " may not make actor " + std::to_string(actor) +
                        " the master");
    if (!from_master) {
        // A take-over is for a master that went quiet, not for one at work.
        const Player* master = room->player(room->master);
        auto mc = master ? conns_.find(master->conn) : conns_.end();
        double quiet_ms = mc == conns_.end() ? 1e12 : (now_ - mc->second->last_game_message) * 1000.0;
        if (quiet_ms < settings_.master_silence_ms)
            return Drop(c, "SetMaster",
                        "the master (actor " + std::to_string(room->master) + ") was heard from " +
                            std::to_string(static_cast<long long>(quiet_ms)) + " ms ago; a take-over needs " +
                            std::to_string(settings_.master_silence_ms) + " ms of silence");
    }
    if (actor == room->master) return;
    room->master = actor;
    WireWriter w(RoomOp::MasterSwitched, 1);
    w.Int(actor);
    SendToRoom(*room, w, 0);
}

void RoomServerCore::OnSetRoomFlags(Conn& c, WireReader& r) {
    bool open = r.Bool();
    bool visible = r.Bool();
    r.ExpectEnd();
    SRoom* room = FindRoom(c);
    if (!room) return Drop(c, "SetRoomFlags", "not in a room");
    if (c.actor != room->master)
        return Drop(c, "SetRoomFlags",
                    "actor " + std::to_string(c.actor) + " is not the master and may not close or hide the room");
    room->opts.is_open = open;
    room->opts.is_visible = visible;
    WireWriter w(RoomOp::RoomFlagsChanged, 2);
    w.Bool(open).Bool(visible);
    SendToRoom(*room, w, 0);
    MarkDirty(*room);
}

void RoomServerCore::OnSetNickName(Conn& c, WireReader& r) {
    std::string nick = r.Text(settings_.limits.max_name);
    r.ExpectEnd();
    c.nick = nick;
    SRoom* room = FindRoom(c);
    if (!room) return;
    room->players[c.actor].nick = nick;
    WireWriter w(RoomOp::PlayerNickChanged, 2);
    w.Int(c.actor).Text(nick);
    SendToRoom(*room, w, c.actor);
}

// ---------------------------------------------------------------------------------------------
// Remote calls and networked objects

int RoomServerCore::ControllerOf(const SRoom& room, const Object& obj) const {
    // A room object, or one whose owner is away, is steered by the master.
    if (obj.owner != 0 && room.active(obj.owner)) return obj.owner;
    return room.master;
}

void RoomServerCore::OnRpc(Conn& c, WireReader& r, double now) {
    const WireLimits& L = settings_.limits;
    int view = static_cast<int>(r.Int(1, INT32_MAX));
    std::string method = r.Text(L.max_name);
    auto target = static_cast<RpcTarget>(r.Int(0, kRpcTargetCount - 1));
    int target_actor = static_cast<int>(r.Int(0, kMaxActorNumber));
    ValueList args = r.Values(L.max_values);
    r.ExpectEnd();
    SRoom* room = FindRoom(c);
    if (!room) return Drop(c, "Rpc", "not in a room");
    if (method.empty()) return Drop(c, "Rpc", "no method name");
    if (view > kMaxSceneViewId && !room->objects.count(view))
        return Drop(c, "Rpc", "no network view " + std::to_string(view));
    if (target == RpcTarget::Player && !room->active(target_actor))
        return Drop(c, "Rpc", "target actor " + std::to_string(target_actor) + " is not in the room");
    bool buffered = IsBuffered(target);
    WireWriter w(RoomOp::RpcEvent, 5);
    w.Int(c.actor).Int(view).Text(method).Values(args).Double(now);
    std::string why;
    if (buffered && !CacheHasRoom(*room, c.actor, w.size(), &why)) {
        Fail(c, RoomOp::Rpc, RoomError::BufferFull, why);
        return Drop(c, "Rpc", why);
    }
    switch (target) {
        case RpcTarget::All:
        case RpcTarget::Others:
        case RpcTarget::AllBuffered:
        case RpcTarget::OthersBuffered:
            SendToRoom(*room, w, c.actor);
            break;
        case RpcTarget::AllViaServer:
        case RpcTarget::AllBufferedViaServer:
            SendToRoom(*room, w, 0);
            break;
        case RpcTarget::Player:
            Send(room->players[target_actor].conn, w);
            break;
    }
    if (buffered) AddToCache(*room, c.actor, view, w);
}

void RoomServerCore::OnInstantiate(Conn& c, WireReader& r, double now) {
    const WireLimits& L = settings_.limits;
    int view = static_cast<int>(r.Int(1, INT32_MAX));
    std::string path = r.Text(L.max_path);
    NetValue pos = r.Value();
    NetValue rot = r.Value();
    int group = static_cast<int>(r.Int(0, 255));
    ValueList data = r.Values(L.max_values);
    bool room_object = r.Bool();
    r.ExpectEnd();
    SRoom* room = FindRoom(c);
    if (!room) return Drop(c, "Instantiate", "not in a room");
    if (!pos.is(NetKind::Vector3) || !rot.is(NetKind::Quaternion)) return Drop(c, "Instantiate", "bad pose");
    if (!IsSafeResourcePath(path, L.max_path))
        return Drop(c, "Instantiate", "bad resource path '" + path + "'");
    if (view % kViewsPerActor == 0) return Drop(c, "Instantiate", "bad view id");
    if (room_object) {
        if (c.actor != room->master) return Drop(c, "Instantiate", "only the master creates room objects");
        if (ViewRangeOwner(view) != 0 || view <= kMaxSceneViewId)
            return Drop(c, "Instantiate", "view id " + std::to_string(view) + " is not a room object id");
    } else if (ViewRangeOwner(view) != c.actor) {
        return Drop(
            c, "Instantiate",
            "view id " + std::to_string(view) + " is not in the range of actor " + std::to_string(c.actor));
    }
    if (room->objects.count(view))
        return Drop(c, "Instantiate", "view id " + std::to_string(view) + " is taken");
    if (static_cast<int>(room->objects.size()) >= settings_.max_objects_per_room)
        return Drop(c, "Instantiate", "too many objects in the room");
    int owner = room_object ? 0 : c.actor;
    WireWriter w(RoomOp::Instantiated, 9);
    w.Int(c.actor).Int(view).Int(owner).Text(path).Value(pos).Value(rot).Int(group).Values(data).Double(now);
    std::string why;
    if (!CacheHasRoom(*room, owner, w.size(), &why)) {
        Fail(c, RoomOp::Instantiate, RoomError::BufferFull, why);
        return Drop(c, "Instantiate", why);
    }
    room->objects[view] = Object{view, owner};
    SendToRoom(*room, w, c.actor);
    AddToCache(*room, owner, view, w);
}

void RoomServerCore::DestroyObject(SRoom& room, int view_id, int except_actor) {
    room.objects.erase(view_id);
    std::erase_if(room.cache, [&](const CacheEntry& e) { return e.view_id == view_id; });
    RecountCache(room);
    WireWriter w(RoomOp::Destroyed, 1);
    w.Int(view_id);
    SendToRoom(room, w, except_actor);
}

void RoomServerCore::OnDestroy(Conn& c, WireReader& r) {
    int view = static_cast<int>(r.Int(1, INT32_MAX));
    r.ExpectEnd();
    SRoom* room = FindRoom(c);
    if (!room) return Drop(c, "Destroy", "not in a room");
    auto it = room->objects.find(view);
    if (it == room->objects.end()) return Drop(c, "Destroy", "no object " + std::to_string(view));
    if (c.actor != it->second.owner && c.actor != room->master)
        return Drop(c, "Destroy",
                    "actor " + std::to_string(c.actor) + " may not destroy object " + std::to_string(view));
    DestroyObject(*room, view, c.actor);
}

void RoomServerCore::OnStream(Conn& c, WireReader& r, double now) {
    int view = static_cast<int>(r.Int(1, INT32_MAX));
    ValueList values = r.Values(settings_.limits.max_stream_values);
    r.ExpectEnd();
    SRoom* room = FindRoom(c);
    if (!room) return Drop(c, "Stream", "not in a room");
    int controller;
    if (view <= kMaxSceneViewId) {
        controller = room->master;
    } else {
        auto it = room->objects.find(view);
        if (it == room->objects.end()) return Drop(c, "Stream", "no object " + std::to_string(view));
        controller = ControllerOf(*room, it->second);
    }
    if (controller != c.actor)
        return Drop(c, "Stream",
                    "actor " + std::to_string(c.actor) + " does not control object " + std::to_string(view));
    WireWriter w(RoomOp::StreamEvent, 4);
    w.Int(c.actor).Int(view).Values(values).Double(now);
    SendToRoom(*room, w, c.actor, kStreamChannel);
}

// ---------------------------------------------------------------------------------------------

std::vector<int> RoomServerCore::RoomActors(const std::string& game_version, const std::string& name) const {
    std::vector<int> out;
    auto pit = partitions_.find(game_version);
    if (pit == partitions_.end()) return out;
    auto it = pit->second->rooms.find(name);
    if (it == pit->second->rooms.end()) return out;
    for (const auto& [a, p] : it->second->players) out.push_back(a);
    return out;
}

int RoomServerCore::RoomMaster(const std::string& game_version, const std::string& name) const {
    auto pit = partitions_.find(game_version);
    if (pit == partitions_.end()) return 0;
    auto it = pit->second->rooms.find(name);
    return it == pit->second->rooms.end() ? 0 : it->second->master;
}

}  // namespace roomsvc
