#pragma once
// The room server on ENet: one network thread owns the socket and the RoomServerCore. Runs as
// the room_server program or inside a test process on a free loopback port.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/DisconnectCause.h"
#include "services/room/RoomServerCore.h"
#include "services/room/RoomServerSettings.h"

namespace roomsvc {

class RoomServer {
public:
    explicit RoomServer(RoomServerSettings settings = {});
    ~RoomServer();  // stops
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds and starts the network thread. False (logged) when the address cannot be bound.
    bool Start();
    // Stops the network thread. With notify_clients the clients learn it at once (cause 8);
    // without, the server just goes silent and they time out (tests of time-outs).
    void Stop(bool notify_clients = true);
    bool running() const { return running_; }
    // The bound port (the one picked when the settings asked for 0).
    std::uint16_t port() const { return port_; }
    // Seconds since the server started: the synchronised clock of its clients.
    double now() const;

    // Runs `fn` on the network thread with the core and waits for it (test inspection, kicks).
    void RunOnNetworkThread(const std::function<void(RoomServerCore&)>& fn);
    int KickUser(const std::string& user_id, engine::net::DisconnectCause cause);
    RoomServerStats stats();

private:
    class Transport;
    void Loop();

    RoomServerSettings settings_;
    std::unique_ptr<Transport> transport_;
    std::unique_ptr<RoomServerCore> core_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::uint16_t port_ = 0;
    std::mutex commands_mutex_;
    std::vector<std::function<void()>> commands_;
};

}  // namespace roomsvc
