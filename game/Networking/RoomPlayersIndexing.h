#pragma once
// Room indexes of the players in a room (0 for the first, and so on). Not built yet: no player
// has an index, so GetPlayerIndex answers -1 until the room layer assigns them.
namespace XQ::Photon {

class RoomPlayersIndexing {
public:
    static void RefreshData();
    // The local player's room index, or -1 while none is assigned.
    static int GetPlayerIndex();
};

}  // namespace XQ::Photon
