#pragma once
// A transport that keeps what the server core sends, for tests and benchmarks that drive the
// core without a network.
#include <map>
#include <vector>

#include "services/room/RoomServerCore.h"

namespace roomtest {

struct FakeTransport : roomsvc::RoomTransport {
    bool keep = true;  // false: count only
    std::map<roomsvc::ConnId, std::vector<std::vector<std::uint8_t>>> sent;
    std::vector<std::pair<roomsvc::ConnId, engine::net::DisconnectCause>> kicked;
    std::uint64_t packets = 0;
    std::uint64_t bytes = 0;

    void Send(roomsvc::ConnId to, std::uint8_t, const std::uint8_t* data, std::size_t size) override {
        ++packets;
        bytes += size;
        if (keep) sent[to].emplace_back(data, data + size);
    }
    void SendMany(const std::vector<roomsvc::ConnId>& to, std::uint8_t channel, const std::uint8_t* data,
                  std::size_t size) override {
        if (keep) {
            for (auto id : to) Send(id, channel, data, size);
            return;
        }
        // A relay builds one packet for all its receivers.
        packets += to.size();
        bytes += size;
    }
    void Disconnect(roomsvc::ConnId who, engine::net::DisconnectCause cause) override {
        kicked.emplace_back(who, cause);
    }
};

}  // namespace roomtest
