#pragma once
// Script steps that take the game into an online room without a person at the screen, so two
// headless game processes can meet in one room (a test of the room layer across processes):
//   {"t": 0, "room_create": {"name": "Duel", "id": 4711, "map": "TestDrive", "nick": "Ann"}}
//   {"t": 0, "room_join": {"name": "Duel", "nick": "Ben"}}     joins the listed room of that name
//   {"t": 0, "room_players": {"count": 2}}    until that many players, each with a room index
//   {"t": 0, "room_met": {"count": 2}}        until that many were seen with an index (since the step)
//   {"t": 0, "room_leave": true}
// Each waits for the other process in real time, at most "timeout" seconds (default 20), and
// prints "[rooms] ..." lines (flushed, so a watching test sees them at once). Without "nick" the player record's name is used.
class RoomScriptSteps {
public:
    static void Register();
};
