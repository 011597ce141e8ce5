#pragma once
// Plain data of the room service as the game sees it: room options, listed rooms, players and
// the current room.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/NetValue.h"

namespace engine::net {

struct RoomOptions {
    // 0 means no limit of the room's own (the server still caps a room at 255 players).
    std::uint8_t max_players = 0;
    bool is_visible = true;
    bool is_open = true;
    bool publish_user_id = false;        // every player sees the others' user ids
    bool delete_null_properties = true;  // setting a key to null removes it (room and players)
    std::int32_t player_ttl_ms = 0;      // a dropped player stays inactive this long and may rejoin
    std::int32_t empty_room_ttl_ms = 0;  // a room without active players lives this long
    bool cleanup_cache_on_leave = true;  // a leaver's buffered calls and objects go with him
    bool broadcast_props_to_all = true;  // property changes come back to the sender too
    PropertyTable custom_properties;
    std::vector<std::string> lobby_properties;  // keys of custom_properties shown in the lobby
    // Optional: a join by name must carry the same text. Never listed, never sent to players.
    std::string join_secret;
};

// A room as listed in the lobby.
struct RoomInfo {
    std::string name;
    PropertyTable custom_properties;  // lobby-visible keys only
    bool is_visible = true;
    bool is_open = true;
    bool removed_from_list = false;
    int player_count = 0;
    int max_players = 0;
    bool has_secret = false;
};

struct RoomPlayer {
    static constexpr const char* kScoreKey = "score";

    int actor_number = 0;
    std::string nick_name;
    std::string user_id;  // empty unless the room publishes user ids (always known for the local player)
    PropertyTable custom_properties;
    bool is_local = false;
    bool is_inactive = false;  // dropped, held for a rejoin within the room's player time-to-live

    // The standard per-player score (an int32 player property).
    int score() const;
    // "#3 'Sam' {pI=0b}" for log lines.
    std::string ToString() const;
};
using PlayerRef = std::shared_ptr<const RoomPlayer>;

// The room the client is in.
struct Room {
    std::string name;
    PropertyTable custom_properties;
    std::vector<std::string> lobby_properties;
    int max_players = 0;
    bool is_open = true;
    bool is_visible = true;
    std::int32_t player_ttl_ms = 0;
    std::int32_t empty_room_ttl_ms = 0;
    bool publish_user_id = false;
    bool delete_null_properties = true;
    bool cleanup_cache_on_leave = true;
    bool broadcast_props_to_all = true;
    int master_actor = 0;
    // Every player known to the room, inactive ones included, by actor number.
    std::map<int, std::shared_ptr<RoomPlayer>> players;

    // Active players in ascending actor order.
    std::vector<PlayerRef> active_players() const;
    int player_count() const;
    PlayerRef player(int actor) const;
    // The active player with the next higher actor number, wrapping to the lowest; none below two
    // active players.
    PlayerRef next_player(int actor) const;
};

}  // namespace engine::net
