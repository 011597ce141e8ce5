#pragma once
// The interface of a component whose state travels in its network view's stream. Kept apart from
// the view component so that a class can take part in the stream without pulling the view (and
// the room client behind it) into every file that includes it.
namespace engine::net {

class NetworkStream;
struct StreamInfo;

class NetworkObserver {
public:
    virtual ~NetworkObserver() = default;
    // Writing on the controlling client, reading on the others; same calls, same order.
    virtual void OnSerializeNetworkView(NetworkStream& stream, const StreamInfo& info) = 0;
};

}  // namespace engine::net
