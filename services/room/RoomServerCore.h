#pragma once
// The room server's logic, apart from any transport: connections come and go, packets arrive,
// the clock ticks, and packets leave through a RoomTransport. The ENet server drives it from its
// network thread; tests and benchmarks drive it directly with a fake transport and fake time.
// Single-threaded: every call comes from one thread.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/net/DisconnectCause.h"
#include "engine/net/RoomTypes.h"
#include "services/room/RoomServerSettings.h"

namespace engine::net {
class WireReader;
class WireWriter;
}  // namespace engine::net

namespace roomsvc {

using ConnId = std::uint32_t;  // 0 is never a connection

class RoomTransport {
public:
    virtual ~RoomTransport() = default;
    virtual void Send(ConnId to, std::uint8_t channel, const std::uint8_t* data, std::size_t size) = 0;
    // The same packet to several connections (relays); the default sends one by one.
    virtual void SendMany(const std::vector<ConnId>& to, std::uint8_t channel, const std::uint8_t* data,
                          std::size_t size);
    // A packet the server keeps (a room's buffer, replayed to each joiner): the transport may
    // hold a reference instead of a copy. The default copies.
    virtual void SendShared(ConnId to, std::uint8_t channel,
                            const std::shared_ptr<const std::vector<std::uint8_t>>& packet);
    // Ends a connection after what was already sent to it; the client learns `cause`.
    virtual void Disconnect(ConnId who, engine::net::DisconnectCause cause) = 0;
};

struct RoomServerStats {
    std::uint64_t packets_in = 0;
    std::uint64_t packets_dropped = 0;
    std::uint64_t packets_out = 0;
    int connections = 0;
    int rooms = 0;
    std::uint64_t buffered_bytes = 0;    // every room's buffer together
    std::uint64_t buffer_refusals = 0;   // buffered calls and creations refused by the byte bounds
    std::uint64_t silent_dropped = 0;    // connections dropped for want of a hello
};

class RoomServerCore {
public:
    RoomServerCore(RoomServerSettings settings, RoomTransport& transport);
    ~RoomServerCore();
    RoomServerCore(const RoomServerCore&) = delete;
    RoomServerCore& operator=(const RoomServerCore&) = delete;

    // `now` is the server clock in seconds; it is also the synchronised clock clients see.
    void OnConnect(ConnId id, double now);
    void OnReceive(ConnId id, std::uint8_t channel, const std::uint8_t* data, std::size_t size, double now);
    // The transport lost the connection (time-out or the client's own disconnect).
    void OnDisconnect(ConnId id, double now);
    // Player and room time-to-lives, lobby list updates.
    void Tick(double now);

    // Ends every connection of that user id with `cause` (tests inject any cause this way).
    int KickUser(const std::string& user_id, engine::net::DisconnectCause cause);

    const RoomServerStats& stats() const { return stats_; }
    // Inspection for tests: the actor numbers of a room's players (inactive ones too) and its master.
    std::vector<int> RoomActors(const std::string& game_version, const std::string& room) const;
    int RoomMaster(const std::string& game_version, const std::string& room) const;

private:
    struct Conn;
    struct Player;
    struct CacheEntry;
    struct Object;
    struct SRoom;
    struct Partition;

    void Handle(Conn& c, engine::net::WireReader& r, std::uint8_t channel, double now);
    void OnHello(Conn& c, engine::net::WireReader& r, double now);
    void OnJoinLobby(Conn& c);
    void OnLeaveLobby(Conn& c);
    void OnCreateRoom(Conn& c, engine::net::WireReader& r, double now);
    void OnJoinRoom(Conn& c, engine::net::WireReader& r, double now);
    void OnJoinRandom(Conn& c, engine::net::WireReader& r, double now);
    void OnRejoinRoom(Conn& c, engine::net::WireReader& r, double now);
    void OnLeaveRoom(Conn& c, engine::net::WireReader& r, double now);
    void OnSetRoomProps(Conn& c, engine::net::WireReader& r);
    void OnSetPlayerProps(Conn& c, engine::net::WireReader& r);
    void OnSetMaster(Conn& c, engine::net::WireReader& r);
    void OnSetRoomFlags(Conn& c, engine::net::WireReader& r);
    void OnSetNickName(Conn& c, engine::net::WireReader& r);
    void OnRpc(Conn& c, engine::net::WireReader& r, double now);
    void OnInstantiate(Conn& c, engine::net::WireReader& r, double now);
    void OnDestroy(Conn& c, engine::net::WireReader& r);
    void OnStream(Conn& c, engine::net::WireReader& r, double now);

    void Drop(Conn& c, const char* op, const std::string& reason);
    void Fail(Conn& c, engine::net::RoomOp op, engine::net::RoomError code, const std::string& message);
    void Send(ConnId to, const engine::net::WireWriter& w, std::uint8_t channel = 0);
    void SendToRoom(SRoom& room, const engine::net::WireWriter& w, int except_actor,
                    std::uint8_t channel = 0);

    Partition& PartitionOf(const std::string& version);
    SRoom* FindRoom(const Conn& c);
    void EnterRoom(Conn& c, SRoom& room, Player& p, double now);
    void SendJoined(Conn& c, SRoom& room, const Player& p);
    void LeaveRoom(Conn& c, bool become_inactive, double now);
    void DeactivatePlayer(SRoom& room, int actor, double now);
    void RemovePlayer(SRoom& room, int actor, double now);
    void PickMasterIfNeeded(SRoom& room);
    void DestroyObject(SRoom& room, int view_id, int except_actor);
    void CheckRoomEmpty(SRoom& room, double now);
    void DestroyRoom(SRoom& room);
    void ReapRooms();
    void MarkDirty(SRoom& room);
    void FlushLobby(Partition& part);
    void WriteRoomEntry(engine::net::WireWriter& w, const SRoom& room, bool removed) const;
    int ControllerOf(const SRoom& room, const Object& obj) const;
    bool MergeTable(engine::net::PropertyTable& into, const engine::net::PropertyTable& changes,
                    bool delete_null, std::string* why) const;
    std::string NewToken();
    bool CacheHasRoom(const SRoom& room, int actor, std::size_t bytes, std::string* why);
    void AddToCache(SRoom& room, int sender, int view, const engine::net::WireWriter& w);
    void RecountCache(SRoom& room);
    bool SecretAllowed(Conn& c, SRoom& room, const std::string& secret, double now);
    void Note(Conn& c, const std::string& line);
    void ReleasePartition(const std::string& version);

    RoomServerSettings settings_;
    RoomTransport& transport_;
    std::map<ConnId, std::unique_ptr<Conn>> conns_;
    std::map<std::string, std::unique_ptr<Partition>> partitions_;
    RoomServerStats stats_;
    std::uint64_t room_seq_ = 0;
    int users_ = 0;
    double now_ = 0;
    bool doomed_ = false;
};

}  // namespace roomsvc
