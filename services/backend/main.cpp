// backend_server: the stand-in hosted backend as a program of its own.
//   backend_server [--bind 127.0.0.1] [--port 8787] [--data backend.sqlite] [--config remote-config.json]
//                  [--secret-file FILE] [--token-lifetime SECONDS]
#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "services/backend/BackendServer.h"

namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    services::backend::BackendServerOptions options;
    options.port = 8787;
    options.dataFile = "backend.sqlite";
    std::string configFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--bind" && hasValue) options.bindAddress = argv[++i];
        else if (arg == "--port" && hasValue) options.port = std::atoi(argv[++i]);
        else if (arg == "--data" && hasValue) options.dataFile = argv[++i];
        else if (arg == "--config" && hasValue) configFile = argv[++i];
        else if (arg == "--token-lifetime" && hasValue) options.tokenLifetimeSeconds = std::atoll(argv[++i]);
        else if (arg == "--secret-file" && hasValue) {
            if (!ReadFile(argv[++i], &options.tokenSecret) || options.tokenSecret.size() < 32) {
                std::cerr << "the secret file must hold at least 32 bytes\n";
                return 2;
            }
        } else {
            std::cerr << "usage: backend_server [--bind ADDR] [--port N] [--data FILE] [--config FILE]"
                         " [--secret-file FILE] [--token-lifetime SECONDS]\n";
            return 2;
        }
    }
    services::backend::BackendServer server(options);
    if (!server.Start()) return 1;
    if (!configFile.empty()) {
        std::string text;
        auto values = ReadFile(configFile, &text) ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
        if (!values.is_object()) {
            engine::Log::Error("[BackendServer] the remote configuration file must hold a JSON object");
            return 1;
        }
        for (auto it = values.begin(); it != values.end(); ++it) server.SetRemoteConfig(it.key(), it.value());
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.Stop();
    return 0;
}
