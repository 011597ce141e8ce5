#pragma once
// The room service's wire protocol, shared by the client layer and the room server.
// Every packet is one MessagePack array: [op, field...]. Reliable traffic uses channel 0 (one
// ordered stream per connection); state streams use channel 1, unreliable and sequenced, so an
// old state never overtakes a newer one and a lost one is simply replaced by the next.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine::net {

constexpr std::uint32_t kRoomProtocolVersion = 1;
constexpr std::uint8_t kReliableChannel = 0;
constexpr std::uint8_t kStreamChannel = 1;
constexpr std::size_t kChannelCount = 2;
constexpr std::uint16_t kDefaultRoomPort = 27460;

enum class RoomOp : std::uint8_t {
    // client -> server
    Hello = 1,  // protocol version, game version, app id, nick name, user id
    JoinLobby = 2,
    LeaveLobby = 3,
    CreateRoom = 4,       // name, options, properties, lobby keys, join secret
    JoinRoom = 5,         // name, join secret
    JoinRandom = 6,       // expected lobby properties, expected max players
    RejoinRoom = 7,       // name, rejoin token
    LeaveRoom = 8,        // become inactive
    SetRoomProps = 9,     // table
    SetPlayerProps = 10,  // actor, table
    SetMaster = 11,       // actor
    Rpc = 12,             // view, method, target, target actor, args
    Instantiate = 13,     // view, path, position, rotation, group, data, room object
    Destroy = 14,         // view
    Stream = 15,          // view, values
    TimeRequest = 16,     // client time
    SetRoomFlags = 17,    // open, visible
    SetNickName = 18,     // nick name

    // server -> client
    Welcome = 64,  // user id, server time
    JoinedLobby = 65,
    LeftLobby = 66,
    RoomList = 67,  // full list?, total rooms, entries
    CreatedRoom = 69,
    OpFailed = 70,    // failed op, code, message
    JoinedRoom = 71,  // room snapshot, local actor, rejoin token
    LeftRoom = 72,
    PlayerEntered = 73,       // player
    PlayerLeft = 74,          // actor, inactive
    RoomPropsChanged = 75,    // sender, changed
    PlayerPropsChanged = 76,  // sender, actor, changed
    MasterSwitched = 77,      // actor
    RpcEvent = 78,            // sender, view, method, args, server time
    Instantiated = 79,        // sender, view, owner, path, position, rotation, group, data, server time
    Destroyed = 80,           // view
    StreamEvent = 81,         // sender, view, values, server time
    TimeReply = 82,           // client time, server time
    RoomFlagsChanged = 83,    // open, visible
    PlayerNickChanged = 84,   // actor, nick
};
const char* RoomOpName(RoomOp op);

// Who receives a remote call. "All" runs the call at once on the sender and sends it to the
// others; "ViaServer" sends it to everyone, the sender too, in the order the server received it.
// "Buffered" also keeps it for players who join later (until its sender finally leaves).
enum class RpcTarget : std::uint8_t {
    All = 0,
    Others = 1,
    AllViaServer = 2,
    AllBuffered = 3,
    OthersBuffered = 4,
    AllBufferedViaServer = 5,
    Player = 6,  // one player, by actor number
};
constexpr std::uint8_t kRpcTargetCount = 7;
inline bool IsBuffered(RpcTarget t) {
    return t == RpcTarget::AllBuffered || t == RpcTarget::OthersBuffered ||
           t == RpcTarget::AllBufferedViaServer;
}

// Failure codes of create, join, join-random and rejoin.
enum class RoomError : std::int16_t {
    InvalidRequest = 101,
    RoomAlreadyExists = 102,
    RoomNotFound = 103,
    RoomFull = 104,
    RoomClosed = 105,
    NoMatchFound = 106,
    WrongSecret = 107,
    NotAllowed = 108,
    RejoinFailed = 109,
    TooManyRooms = 110,
    TooManyTries = 111,  // wrong room secrets: backing off
    BufferFull = 112,    // a buffered call or creation past the room's or the sender's bound
};

// Network view ids. Scene views (the same object on every client) use 1..kMaxSceneViewId; room
// objects (owned by the room, steered by the master) use the range of actor 0; a player's own
// objects use actor * kViewsPerActor + 1 .. + kViewsPerActor - 1.
constexpr int kViewsPerActor = 1000;
constexpr int kMaxSceneViewId = 499;
constexpr int kMaxActorNumber = 65535;  // actor numbers are never reused within a room
constexpr int kMaxPlayersPerRoom = 255;
inline int ViewRangeOwner(int view_id) {
    return view_id / kViewsPerActor;
}

// Size bounds applied where packets arrive (both ends).
struct WireLimits {
    std::size_t max_packet_bytes = 32 * 1024;
    std::size_t max_text = 8 * 1024;  // any text value
    std::size_t max_name = 64;        // room names, nick names, game version, method names
    std::size_t max_user_id = 128;
    std::size_t max_key = 64;            // property keys
    std::size_t max_table_entries = 64;  // per property table (a change and the stored table)
    std::size_t max_values = 32;         // call arguments, creation data
    std::size_t max_stream_values = 64;
    std::size_t max_path = 200;   // resource paths of networked objects
    std::size_t max_list = 4096;  // room list entries (server -> client)
};

// A resource path from a peer names a resource under the content folder: relative, no "..",
// no back-slashes or control characters. Anything else never reaches the resource loader.
bool IsSafeResourcePath(std::string_view path, std::size_t max_length);

}  // namespace engine::net
