#pragma once
// What the game process does about its online services before anything else runs:
//  - picks the profile: its own folder for stored settings, the player record and the kept
//    sign-in (the default profile keeps the data folder itself), so two game windows on one
//    machine are two players;
//  - reads the connection settings and lays the command line over them (room server address,
//    backend URL);
//  - when the settings say "embedded" and the addresses are on this machine, starts the room
//    server and the backend server inside this process, unless servers already answer there:
//    a second game process on the machine then joins the first one's servers.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace roomsvc {
class RoomServer;
}
namespace services::backend {
class BackendServer;
}
namespace engine::net {
class RoomConnectionSettings;
}

namespace services {

struct OnlineOptions {
    std::string profile;      // empty: the default profile
    std::string room_server;  // "HOST:PORT"; empty: the connection settings' address
    std::string backend_url;  // "http://HOST:PORT"; empty: the connection settings' URL
    // Scripted runs (screenshots, recorded drives) pick the profile and addresses only.
    bool start_servers = true;
};

// A profile name is 1..32 of A-Z a-z 0-9 _ - (it names a folder).
bool IsValidProfileName(std::string_view name);
// "HOST:PORT" with a port 1..65535; false with *why.
bool ParseHostPort(std::string_view text, std::string& host, std::uint16_t& port, std::string* why);
// "http://HOST:PORT" (no path); false with *why.
bool ParseBackendUrl(std::string_view url, std::string& host, std::uint16_t& port, std::string* why);
bool IsLoopbackHost(std::string_view host);
// The profile's data folder under the user's data folder.
std::string ProfileFolder(const std::string& data_root, const std::string& profile);

class OnlineServices {
public:
    ~OnlineServices();  // stops the servers this process started
    OnlineServices(const OnlineServices&) = delete;
    OnlineServices& operator=(const OnlineServices&) = delete;

    // The one entry point. Null, with *error, for bad options or when a needed server can
    // neither be started nor found.
    static std::unique_ptr<OnlineServices> Start(const OnlineOptions& options, std::string* error);

    const std::string& profile_folder() const { return profile_folder_; }
    const std::string& room_host() const { return room_host_; }
    std::uint16_t room_port() const { return room_port_; }
    const std::string& backend_url() const { return backend_url_; }
    // Whether this process runs the server (false: it found one running, or none is embedded).
    bool runs_room_server() const { return room_server_ != nullptr; }
    bool runs_backend() const { return backend_ != nullptr; }

private:
    OnlineServices() = default;
    bool StartRoomServer(std::string* error);
    bool StartBackend(std::uint16_t port, std::string* error);

    std::string profile_folder_;
    std::string room_host_;
    std::uint16_t room_port_ = 0;
    std::string backend_url_;
    std::string data_root_;
    std::unique_ptr<roomsvc::RoomServer> room_server_;
    std::unique_ptr<services::backend::BackendServer> backend_;
};

// Answers whether a room server answers at host:port (a full hello, bounded in time).
bool RoomServerAnswers(const std::string& host, std::uint16_t port, double seconds = 1.5);
// Answers whether a backend answers at the URL's health address.
bool BackendAnswers(const std::string& host, std::uint16_t port, double seconds = 1.5);

}  // namespace services
