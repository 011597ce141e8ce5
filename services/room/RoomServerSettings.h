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
    int max_rooms_total = 10000;  // over every game version
    int max_game_versions = 64;   // versions in use at once (by connections or rooms)
    int max_cached_events_per_room = 4096;
    // Bytes of buffered calls and object creations a room keeps for late joiners, in all and
    // per sending actor; past either, the call is refused and its sender told.
    std::size_t max_cached_bytes_per_room = 4 * 1024 * 1024;
    std::size_t max_cached_bytes_per_actor = 1024 * 1024;
    int hello_timeout_ms = 5000;            // a connection without a hello by then is dropped
    int max_pending_connections = 128;      // connections yet to say hello; past it the oldest goes
    int max_connections_per_address = 64;   // per remote IP address
    // The master's next player may take the master role only after the server has had no game
    // message from the master (transport keep-alives and clock requests aside) for this long.
    int master_silence_ms = 1000;
    // Wrong room secrets: a connection backs off after this many, starting at secret_backoff_ms
    // and doubling per further wrong try (up to a minute); a room takes at most
    // secret_tries_per_room_per_minute wrong tries from everyone together.
    int secret_tries_per_connection = 3;
    int secret_backoff_ms = 1000;
    int secret_tries_per_room_per_minute = 20;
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
    //        --max-rooms N --config FILE (applied where it stands, so later flags override it),
    //        and the limits Usage() lists.
    bool ParseArgs(const std::vector<std::string>& args, std::string* error);
    static std::string Usage();
    // Every limit in force, one "key = value" per line (logged when the server starts).
    std::string Describe() const;
};

}  // namespace roomsvc
