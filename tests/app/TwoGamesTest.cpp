// Two game processes on one machine: the first starts the embedded room and backend servers, the
// second finds them and uses them; each plays its own profile. Real processes and real time, so
// this runs under the "load" label.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A port the system hands out as free right now (for the servers of this test only).
int FreePort(int type) {
    int s = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

struct Game {
    pid_t pid = -1;
    fs::path log;
};

Game Launch(const std::vector<std::string>& args, const fs::path& log, const fs::path& data) {
    Game g;
    g.log = log;
    g.pid = ::fork();
    if (g.pid == 0) {
        std::FILE* out = std::fopen(log.c_str(), "w");
        ::dup2(fileno(out), 1);
        ::dup2(fileno(out), 2);
        ::setenv("CARGAME_DATA", data.c_str(), 1);
        std::vector<char*> argv;
        std::string program = CARGAME_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        std::_Exit(127);
    }
    return g;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WaitForLine(const Game& g, const std::string& text, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (Read(g.log).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int WaitExit(pid_t pid, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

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
