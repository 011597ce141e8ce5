/*
 * Answers -1 for the local player; RefreshData changes nothing.
 */
#include "game/Networking/RoomPlayersIndexing.h"

namespace XQ::Photon {

void RoomPlayersIndexing::RefreshData() {}
int RoomPlayersIndexing::GetPlayerIndex() {
    return -1;
}

}  // namespace XQ::Photon
