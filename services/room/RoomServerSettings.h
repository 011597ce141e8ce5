#pragma once
// Settings of the room server, from command-line flags or a "key = value" file.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/RoomProtocol.h"

namespace roomsvc {

struct RoomServerSettings {
    std::string bind_address = "127.0.0.1";              // loopback unless told otherwise
    std::uint16_t port = engine::net::kDefaultRoomPort;  // 0: any free port
    int max_connections = 1024;
    int max_users = 0;            // 0: no cap; above it new connections are refused
    int peer_timeout_ms = 10000;  // a silent client is dropped after this long
    int max_rooms_per_version = 1000;
    int max_cached_events_per_room = 4096;
    int max_objects_per_room = 2048;
    int max_ttl_ms = 5 * 60 * 1000;      // longest player or empty-room time-to-live a room may ask for
    int drop_log_lines_per_second = 20;  // per connection; the rest are only counted
    engine::net::WireLimits limits = DefaultLimits();

    static engine::net::WireLimits DefaultLimits() {
        engine::net::WireLimits l;
        l.max_list = 64;  // the server is never sent long lists
        return l;
    }

    // Applies one setting by name ("port", "bind", ...). False (with *error) for an unknown name
    // or a bad value.
    bool Set(const std::string& key, const std::string& value, std::string* error);
    // Reads "key = value" lines; '#' starts a comment.
    bool LoadFile(const std::string& path, std::string* error);
    // Flags: --bind ADDR --port N --max-connections N --max-users N --peer-timeout-ms N
    //        --max-rooms N --config FILE (applied where it stands, so later flags override it).
    bool ParseArgs(const std::vector<std::string>& args, std::string* error);
    static std::string Usage();
};

}  // namespace roomsvc
