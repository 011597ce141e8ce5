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

// One view's state as its observed components see it: on the controlling client it is writing
// and each component appends its values in order; on the other copies it is reading and each
// component takes its values back in the same order. A component writes and reads through the
// same calls (`Serialize`), so the two sides cannot drift apart. A read that finds a value of
// another kind, or no value, marks the stream bad and leaves the target unchanged: a state
// from a peer is never cast blindly.
class NetworkStream {
public:
    // A writing stream appends to `out`.
    explicit NetworkStream(ValueList& out) : out_(&out), in_(nullptr) {}
    // A reading stream takes values from `in`.
    explicit NetworkStream(const ValueList& in, int) : out_(nullptr), in_(&in) {}

    bool isWriting() const { return out_ != nullptr; }
    bool isReading() const { return in_ != nullptr; }
    // False once a read met a missing value or a value of another kind.
    bool ok() const { return ok_; }
    std::size_t count() const { return in_ ? in_->size() : out_->size(); }
    std::size_t position() const { return next_; }

    void SendNext(NetValue v) {
        if (out_) out_->push_back(std::move(v));
    }
    // The next value as it came; null past the end (and the stream is marked bad).
    const NetValue& ReceiveNext();

    // Typed reads: true and the value when the next value has that kind.
    bool Read(bool& v) { return ReadKind(NetKind::Bool, [&](const NetValue& x) { v = x.as_bool(); }); }
    bool Read(std::int32_t& v) { return ReadKind(NetKind::Int, [&](const NetValue& x) { v = x.as_int(); }); }
    bool Read(float& v) { return ReadKind(NetKind::Float, [&](const NetValue& x) { v = x.as_float(); }); }
    bool Read(double& v) { return ReadKind(NetKind::Double, [&](const NetValue& x) { v = x.as_double(); }); }
    bool Read(std::string& v) { return ReadKind(NetKind::Text, [&](const NetValue& x) { v = x.as_text(); }); }
    bool Read(Vec3& v) { return ReadKind(NetKind::Vector3, [&](const NetValue& x) { v = x.as_vector3(); }); }
    bool Read(Quat& v) { return ReadKind(NetKind::Quaternion, [&](const NetValue& x) { v = x.as_quaternion(); }); }

    // Writes `v` when writing; reads into `v` when reading.
    template <class T>
    void Serialize(T& v) {
        if (out_)
            out_->push_back(NetValue(v));
        else
            Read(v);
    }

private:
    template <class F>
    bool ReadKind(NetKind kind, F&& take) {
        if (!in_ || !ok_) return false;
        if (next_ >= in_->size() || !(*in_)[next_].is(kind)) {
            ok_ = false;
            return false;
        }
        take((*in_)[next_++]);
        return true;
    }

    ValueList* out_;
    const ValueList* in_;
    std::size_t next_ = 0;
    bool ok_ = true;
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
