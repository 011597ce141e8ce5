/*
 * Read-only lookups over a room's players and the text form of one player; the map is keyed by
 * actor number, so walking it yields ascending actors.
 */
#include "engine/net/RoomTypes.h"

namespace engine::net {

int RoomPlayer::score() const {
    auto it = custom_properties.find(kScoreKey);
    return it == custom_properties.end() ? 0 : it->second.as_int();
}

std::string RoomPlayer::ToString() const {
    std::string out = "#" + std::to_string(actor_number) + " '" + nick_name + "'";
    if (is_local) out += " (local)";
    if (is_inactive) out += " (inactive)";
    if (!user_id.empty()) out += " user:" + user_id;
    return out + " " + net::ToString(custom_properties);
}

std::vector<PlayerRef> Room::active_players() const {
    std::vector<PlayerRef> out;
    for (const auto& [actor, p] : players)
        if (!p->is_inactive) out.push_back(p);
    return out;
}

int Room::player_count() const {
    int n = 0;
    for (const auto& [actor, p] : players) n += p->is_inactive ? 0 : 1;
    return n;
}

PlayerRef Room::player(int actor) const {
    auto it = players.find(actor);
    return it == players.end() ? nullptr : it->second;
}

PlayerRef Room::next_player(int actor) const {
    auto active = active_players();
    if (active.size() < 2) return nullptr;
    // Ascending order makes the first higher number the nearest. With 1, 3 and 7 active, actor 3
    // gives 7, actor 7 wraps to 1, and 4, which is absent, gives 7.
    for (const auto& p : active)
        if (p->actor_number > actor) return p;
    return active.front();
}

}  // namespace engine::net
