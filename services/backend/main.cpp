// backend_server: the stand-in hosted backend as a program of its own.
//   backend_server [--bind 127.0.0.1] [--port 8787] [--data backend.sqlite] [--config remote-config.json]
//                  [--secret-file FILE] [--token-lifetime SECONDS] [--max-body-bytes N]
//                  [--max-unauthenticated-body-bytes N] [--request-deadline-ms N]
//                  [--max-connections-per-address N] [--anonymous-sign-ups-per-minute N]
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "services/backend/BackendServer.h"

namespace {
// The only state shared between the signal handler and main. A handler may do very little, and
// storing to a lock-free atomic is allowed there, while logging or stopping the server is not.
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

// A whole number of at least `min`; anything else ends the program with the usage line's code.
size_t Count(const char* text, size_t min) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // Refuses empty text, trailing characters and values under the minimum: for "12x" the
    // conversion stops at 'x', so *end is not zero. With `min` 0, as for the sign-up limit, 0
    // itself passes.
    if (!*text || *end || v < min) {
        std::cerr << "backend_server: bad number '" << text << "' (at least " << min << ")\n";
        std::exit(2);
    }
    return static_cast<size_t>(v);
}

// Reads the bytes unchanged, without newline conversion. False means the file could not be opened
// and *out is untouched; an empty file gives true and an empty string, so callers check the
// content themselves.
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
        // An option given as the last argument has no value, so it matches none of the branches
        // below and ends in the usage message.
        const bool hasValue = i + 1 < argc;
        if (arg == "--bind" && hasValue) options.bindAddress = argv[++i];
        else if (arg == "--port" && hasValue) options.port = std::atoi(argv[++i]);
        else if (arg == "--data" && hasValue) options.dataFile = argv[++i];
        else if (arg == "--config" && hasValue) configFile = argv[++i];
        else if (arg == "--token-lifetime" && hasValue) options.tokenLifetimeSeconds = std::atoll(argv[++i]);
        else if (arg == "--max-body-bytes" && hasValue) options.maxBodyBytes = Count(argv[++i], 1024);
        else if (arg == "--max-unauthenticated-body-bytes" && hasValue)
            options.maxUnauthenticatedBodyBytes = Count(argv[++i], 256);
        else if (arg == "--request-deadline-ms" && hasValue)
            options.requestDeadline = std::chrono::milliseconds(Count(argv[++i], 100));
        else if (arg == "--max-connections-per-address" && hasValue)
            options.maxConnectionsPerAddress = Count(argv[++i], 1);
        else if (arg == "--anonymous-sign-ups-per-minute" && hasValue)
            options.anonymousSignUpsPerMinute = Count(argv[++i], 0);
        else if (arg == "--secret-file" && hasValue) {
            // The size test counts every byte of the file, a final newline included: 31 characters
            // and a newline make 32 and pass.
            if (!ReadFile(argv[++i], &options.tokenSecret) || options.tokenSecret.size() < 32) {
                std::cerr << "the secret file must hold at least 32 bytes\n";
                return 2;
            }
        } else {
            std::cerr << "usage: backend_server [--bind ADDR] [--port N] [--data FILE] [--config FILE]"
                         " [--secret-file FILE] [--token-lifetime SECONDS] [--max-body-bytes N]"
                         " [--max-unauthenticated-body-bytes N] [--request-deadline-ms N]"
                         " [--max-connections-per-address N] [--anonymous-sign-ups-per-minute N (0: no limit)]\n";
            return 2;
        }
    }
    services::backend::BackendServer server(options);
    // Exit code 1 means the server or its configuration file failed; bad arguments end with 2.
    if (!server.Start()) return 1;
    engine::Log::Info("[BackendServer] limits: body " + std::to_string(options.maxBodyBytes) + " bytes (" +
                      std::to_string(options.maxUnauthenticatedBodyBytes) + " without a token), request deadline " +
                      std::to_string(options.requestDeadline.count()) + " ms, " +
                      std::to_string(options.maxConnectionsPerAddress) + " connections per address, " +
                      std::to_string(options.anonymousSignUpsPerMinute) + " anonymous sign-ups a minute per address");
    if (!configFile.empty()) {
        std::string text;
        // With exceptions turned off, broken JSON gives a discarded value, and an unreadable file
        // gives null. Neither is an object, so the one test below catches both, along with valid
        // JSON of another kind such as a list.
        auto values = ReadFile(configFile, &text) ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
        if (!values.is_object()) {
            engine::Log::Error("[BackendServer] the remote configuration file must hold a JSON object");
            return 1;
        }
        // Each top-level key becomes one entry; a nested object is passed whole as the value of
        // its key.
        for (auto it = values.begin(); it != values.end(); ++it) server.SetRemoteConfig(it.key(), it.value());
    }
    // Until here an interrupt ends the process in the default way. From now on it only sets the
    // flag, and the loop below leads to an orderly Stop().
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Reached up to about 200 ms after the signal, because the loop looks at the flag only between
    // sleeps.
    server.Stop();
    return 0;
}
