#pragma once
// Game processes for tests that run several: free loopback ports, launching the game program
// with its output in a file and its own data folder, reading the output, waiting for a line or
// for the exit (real processes in real time: tests using these run under the "load" label).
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

namespace gameprocs {

namespace fs = std::filesystem;

// A port the system hands out as free right now (for the servers of this test only).
inline int FreePort(int type) {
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

inline Game Launch(const std::vector<std::string>& args, const fs::path& log, const fs::path& data) {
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

inline std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool WaitForLine(const Game& g, const std::string& text, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (Read(g.log).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

inline int WaitExit(pid_t pid, double seconds) {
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

}  // namespace gameprocs
