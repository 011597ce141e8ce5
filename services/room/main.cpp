// room_server: the stand-in room service. Binds to loopback unless --bind says otherwise.
#include <csignal>
#include <cstdio>
#include <thread>

#include "engine/core/Log.h"
#include "services/room/RoomServer.h"

namespace {
// Runs a room server configured by command-line arguments until SIGINT or SIGTERM arrives. The
// signal handler only sets a flag, which the main thread polls every 100 ms, so logging and Stop()
// run in ordinary code and not inside a handler.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
    roomsvc::RoomServerSettings settings;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(roomsvc::RoomServerSettings::Usage().c_str(), stdout);
        return 0;
    }
    std::string error;
    if (!settings.ParseArgs(args, &error)) {
        std::fprintf(stderr, "room_server: %s\n%s", error.c_str(),
                     roomsvc::RoomServerSettings::Usage().c_str());
        return 2;
    }
    roomsvc::RoomServer server(settings);
    // Exit status 1 means the server could not start; 2, above, means bad arguments.
    if (!server.Start()) return 1;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine::Log::Info("[RoomServer] Stopping");
    server.Stop();
    return 0;
}
