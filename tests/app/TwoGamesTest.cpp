// Two game processes on one machine: the first starts the embedded room and backend servers, the
// second finds them and uses them; each plays its own profile. Real processes and real time, so
// this runs under the "load" label.
#include <gtest/gtest.h>

#include "GameProcesses.h"

namespace {

using namespace gameprocs;

TEST(TwoGamesTest, TheSecondGameFindsTheFirstOnesServersAndKeepsItsOwnProfile) {
    const fs::path dir = fs::temp_directory_path() / ("two-games-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string room = "127.0.0.1:" + std::to_string(FreePort(SOCK_DGRAM));
    const std::string backend = "http://127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM));
    const std::vector<std::string> where{"--room-server", room, "--backend", backend};
    auto args = [&](const std::string& profile, const std::string& frames) {
        std::vector<std::string> a{"--headless", "--frames", frames, "--profile", profile};
        a.insert(a.end(), where.begin(), where.end());
        return a;
    };

    // The first game runs until this test stops it.
    Game first = Launch(args("one", "100000000"), dir / "one.log", dir);
    ASSERT_TRUE(WaitForLine(first, "Started the backend on " + backend, 20)) << Read(first.log);
    EXPECT_NE(Read(first.log).find("Started the room server on " + room), std::string::npos) << Read(first.log);

    Game second = Launch(args("two", "30"), dir / "two.log", dir);
    const int second_exit = WaitExit(second.pid, 30);
    const std::string second_log = Read(second.log);
    ::kill(first.pid, SIGTERM);
    WaitExit(first.pid, 10);

    EXPECT_EQ(second_exit, 0) << second_log;
    EXPECT_NE(second_log.find("Using the room server already running on " + room), std::string::npos) << second_log;
    EXPECT_NE(second_log.find("Using the backend already running on " + backend), std::string::npos) << second_log;
    EXPECT_EQ(second_log.find("Started the"), std::string::npos) << second_log;
    // Two profiles, two stores; the shared servers keep one backend data file.
    EXPECT_TRUE(fs::exists(dir / "profiles" / "one" / "prefs.sqlite"));
    EXPECT_TRUE(fs::exists(dir / "profiles" / "two" / "prefs.sqlite"));
    EXPECT_TRUE(fs::exists(dir / "embedded-backend.sqlite"));
    fs::remove_all(dir);
}

}  // namespace
