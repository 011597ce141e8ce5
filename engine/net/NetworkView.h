#pragma once
// A network view: the networked identity of one object. Plain data and callbacks; the game's
// bridge builds scene objects for them and wires the callbacks. Scene views carry an id that is
// the same on every client; networked objects are created by resource path with a pose, an
// interest group and creation data, and belong to a player or, as room objects, to the room.
#include <functional>
#include <map>
#include <string>

#include "engine/net/NetValue.h"

namespace engine::net {

struct RpcCall {
    int view_id = 0;
    std::string method;
    ValueList args;
    int sender_actor = 0;  // stamped by the server: who really sent it
    double sent_time = 0;  // server time when the server relayed it
};

struct StreamInfo {
    int sender_actor = 0;
    double sent_time = 0;
};

// Reads a received state in the order it was written.
class StreamReader {
public:
    explicit StreamReader(const ValueList& values) : values_(values) {}
    bool has_next() const { return next_ < values_.size(); }
    std::size_t count() const { return values_.size(); }
    // The next value; a null value when the stream has fewer values than the reader expects.
    const NetValue& Next();

private:
    const ValueList& values_;
    std::size_t next_ = 0;
};

class NetworkView {
public:
    int view_id = 0;
    bool is_scene_view = false;
    std::string resource_path;  // empty for scene views
    Vec3 position;
    Quat rotation;
    std::uint8_t group = 0;
    ValueList creation_data;
    int owner_actor = 0;  // 0: the room's own (scene views, room objects)
    int creator_actor = 0;
    // This client writes the view's state stream: the owner, or the master for room objects,
    // scene views and objects whose owner is away. Kept current by the client.
    bool is_mine = false;

    // Remote calls by method name; `on_any_rpc` sees calls without a named handler.
    std::map<std::string, std::function<void(const RpcCall&)>> rpc_methods;
    std::function<void(const RpcCall&)> on_any_rpc;
    // Owner side: append this frame's state; nothing appended sends nothing.
    std::function<void(ValueList& out)> on_write_stream;
    // Other copies: read the state in the order it was written.
    std::function<void(StreamReader& in, const StreamInfo& info)> on_read_stream;

    void OnRpc(const std::string& method, std::function<void(const RpcCall&)> handler) {
        rpc_methods[method] = std::move(handler);
    }
    // Runs the handler of call.method; false when there is none.
    bool Invoke(const RpcCall& call) const;
};

}  // namespace engine::net
