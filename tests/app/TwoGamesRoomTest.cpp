// Two headless game processes meet in one room: the first starts the embedded servers and
// creates the room, the second finds it in the lobby's list and joins; each ends up seeing the
// other as a player of the room with a room index. Real processes in real time ("load").
#include <gtest/gtest.h>

#include "GameProcesses.h"

namespace {

using namespace gameprocs;

void WriteScript(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

TEST(TwoGamesRoomTest, OneGameCreatesARoomTheOtherListsAndJoinsItAndEachSeesTheOther) {
    const fs::path dir = fs::temp_directory_path() / ("two-games-room-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Ann holds the room (and the servers) until Ben has seen everyone and left again.
    WriteScript(dir / "ann.json", R"([
        {"t": 0, "room_create": {"name": "Duel", "id": 4711, "nick": "Ann"}, "timeout": 60},
        {"t": 0, "room_met": {"count": 2}, "timeout": 60},
        {"t": 0, "room_players": {"count": 1}, "timeout": 60}])");
    WriteScript(dir / "ben.json", R"([
        {"t": 0, "room_join": {"name": "Duel", "nick": "Ben"}, "timeout": 60},
        {"t": 0, "room_met": {"count": 2}, "timeout": 60},
        {"t": 0, "room_leave": true}])");
    const std::vector<std::string> where{"--room-server", "127.0.0.1:" + std::to_string(FreePort(SOCK_DGRAM)),
                                         "--backend", "http://127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM))};
    auto args = [&](const std::string& profile) {
        std::vector<std::string> a{"--headless", "--script", (dir / (profile + ".json")).string(), "--profile", profile};
        a.insert(a.end(), where.begin(), where.end());
        return a;
    };

    Game ann = Launch(args("ann"), dir / "ann.log", dir);
    if (!WaitForLine(ann, "[rooms] in room 4711 as Ann", 60)) {
        ::kill(ann.pid, SIGKILL);
        WaitExit(ann.pid, 10);
        FAIL() << Read(ann.log);
    }
    Game ben = Launch(args("ben"), dir / "ben.log", dir);
    const int ben_exit = WaitExit(ben.pid, 90);
    const int ann_exit = WaitExit(ann.pid, 70);
    const std::string ann_log = Read(ann.log), ben_log = Read(ben.log);

    EXPECT_EQ(ben_exit, 0) << ben_log;
    EXPECT_EQ(ann_exit, 0) << ann_log;
    EXPECT_NE(ben_log.find("Using the room server already running"), std::string::npos) << ben_log;
    EXPECT_NE(ben_log.find("[rooms] listed room 4711"), std::string::npos) << ben_log;
    EXPECT_NE(ann_log.find("[rooms] met in room 4711: Ann#0(me) Ben#1"), std::string::npos) << ann_log;
    EXPECT_NE(ben_log.find("[rooms] met in room 4711: Ann#0 Ben#1(me)"), std::string::npos) << ben_log;
    EXPECT_NE(ann_log.find("[rooms] players in room 4711: Ann#0(me)\n"), std::string::npos) << ann_log;
    fs::remove_all(dir);
}

}  // namespace
