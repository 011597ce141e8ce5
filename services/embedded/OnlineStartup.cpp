/*
 * Turns the command line and the stored connection settings into one set of addresses, publishes
 * them as the process-wide defaults, and runs the room server and the backend in this process
 * where that is wanted. Start() checks the options first, then points local storage at the
 * profile, then sets the defaults, and only then deals with servers. For each loopback address it
 * either owns a new server or uses one that already answers a probe. The owned servers live as
 * long as the returned object.
 */
#include "services/embedded/OnlineStartup.h"

#include <arpa/inet.h>
#include <httplib.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/backend/Backend.h"
#include "engine/backend/PlatformAnalytics.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/net/RoomClient.h"
#include "engine/net/RoomConnectionSettings.h"
#include "engine/net/RoomRuntime.h"
#include "engine/net/ServerClock.h"
#include "services/backend/BackendServer.h"
#include "services/room/RoomServer.h"

namespace services {

namespace {
constexpr const char* kTag = "[OnlineServices] ";

// Accepts plain decimal digits only: from_chars takes no spaces and no '+', and "80a" fails
// because the end pointer stops before the 'a'. The value is read into a wider type, so 70000 is
// seen as out of range and not cut to 4464. `port` is written only on success.
bool ParsePort(std::string_view text, std::uint16_t& port) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

std::string Address(const std::string& host, std::uint16_t port) {
    return host + ":" + std::to_string(port);
}
}  // namespace

// The length is in bytes, and the ranges are spelled out so the answer doesn't depend on the
// locale. Leaving out '.' and '/' matters because ProfileFolder() uses the name as a path part
// without checking it: "../x" must be refused here.
bool IsValidProfileName(std::string_view name) {
    if (name.empty() || name.size() > 32) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// Writes `host` and `port` only when the whole text is good, so a caller's values survive a
// failure. `why` may be null.
bool ParseHostPort(std::string_view text, std::string& host, std::uint16_t& port, std::string* why) {
    // Splits at the last colon. In "a:b:80" the host part is "a:b", which the character test then
    // refuses, so IPv6 addresses are not accepted. A colon at position 0 means there is no host.
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        if (why) *why = "expected HOST:PORT";
        return false;
    }
    std::string_view h = text.substr(0, colon);
    for (char c : h)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) {
            if (why) *why = "the host may hold letters, digits, '.' and '-' only";
            return false;
        }
    // An empty port, as in "host:", also fails here, since there are no digits to read.
    if (!ParsePort(text.substr(colon + 1), port)) {
        if (why) *why = "the port must be 1..65535";
        return false;
    }
    host = std::string(h);
    return true;
}

bool ParseBackendUrl(std::string_view url, std::string& host, std::uint16_t& port, std::string* why) {
    constexpr std::string_view scheme = "http://";
    if (url.substr(0, scheme.size()) != scheme) {
        if (why) *why = "expected http://HOST:PORT";
        return false;
    }
    std::string_view rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    return ParseHostPort(rest, host, port, why);
}

bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost") return true;
    // A numeric 127.x.x.x only: a name that merely starts with "127." may resolve anywhere.
    in_addr a{};
    return ::inet_pton(AF_INET, std::string(host).c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// "p2" gives <data_root>/profiles/p2. The name must have passed IsValidProfileName() before, and
// the folder is not created here.
std::string ProfileFolder(const std::string& data_root, const std::string& profile) {
    if (profile.empty()) return data_root;
    return (std::filesystem::path(data_root) / "profiles" / profile).string();
}

// ENet runs over UDP, where an open port proves nothing, so the probe goes through a real
// connection until the client is ready. It blocks the calling thread for up to about `seconds`,
// and ends early when the client reports a disconnect.
bool RoomServerAnswers(const std::string& host, std::uint16_t port, double seconds) {
    engine::net::RoomClient probe;
    probe.set_disconnect_timeout_ms(static_cast<int>(seconds * 1000));
    engine::net::ConnectSettings where;
    where.host = host;
    where.port = port;
    where.game_version = "probe";
    if (!probe.Connect(where)) return false;
    const double until = engine::net::ServerClock::LocalSeconds() + seconds;
    while (engine::net::ServerClock::LocalSeconds() < until) {
        // The client makes progress only when serviced, so this must run on each pass, before its
        // state is read.
        probe.Service();
        if (probe.is_connected_and_ready()) return true;
        if (probe.state() == engine::net::ClientState::Disconnected) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The time limit applies separately to connecting and to reading, so the whole call can take
// longer than `seconds`. A 200 alone is not enough, as another web server could hold the port; the
// body must also say it is a backend in good order.
bool BackendAnswers(const std::string& host, std::uint16_t port, double seconds) {
    httplib::Client http(host, port);
    auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
    http.set_connection_timeout(timeout);
    http.set_read_timeout(timeout);
    auto res = http.Get("/health");
    if (!res || res->status != 200) return false;
    auto body = nlohmann::json::parse(res->body, nullptr, false);
    // is_object() has to come first: value() throws on anything else, and a failed parse gives a
    // discarded value.
    return body.is_object() && body.value("status", "") == "ok";
}

// Defined here because the header only forward-declares the server classes, and destroying the
// unique_ptrs needs the full types. A server that was merely found leaves its pointer null and
// keeps running.
OnlineServices::~OnlineServices() {
    if (room_server_) room_server_->Stop();
    if (backend_) backend_->Stop();
}

std::unique_ptr<OnlineServices> OnlineServices::Start(const OnlineOptions& o, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<OnlineServices> {
        if (error) *error = why;
        return nullptr;
    };
    if (!o.profile.empty() && !IsValidProfileName(o.profile))
        return fail("a profile name is 1 to 32 letters, digits, '_' or '-'");
    // Works on a copy, so the command line's overrides don't change the object that Load()
    // returned.
    auto settings = std::make_shared<engine::net::RoomConnectionSettings>(*engine::net::RoomConnectionSettings::Load());
    std::string why;
    if (!o.room_server.empty()) {
        std::string host;
        std::uint16_t port = 0;
        if (!ParseHostPort(o.room_server, host, port, &why)) return fail("--room-server: " + why);
        settings->server_address = host;
        settings->server_port = port;
    }
    if (!o.backend_url.empty()) settings->backend_url = o.backend_url;
    std::string backend_host;
    std::uint16_t backend_port = 0;
    // Checked even when no URL was given on the command line, so a malformed URL in the stored
    // settings is reported too. This comes before any storage is opened.
    if (!ParseBackendUrl(settings->backend_url, backend_host, backend_port, &why))
        return fail("backend URL \"" + settings->backend_url + "\": " + why);

    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<OnlineServices> s(new OnlineServices());
    s->data_root_ = engine::Application::persistentDataPath();
    s->profile_folder_ = ProfileFolder(s->data_root_, o.profile);
    if (!o.profile.empty()) {
        // Everything the player keeps lives in local storage: the record, stored settings and
        // the kept sign-in. Pointing storage at the profile's folder keeps the profiles apart.
        std::error_code ec;
        std::filesystem::create_directories(s->profile_folder_, ec);
        engine::PlayerPrefs::Open((std::filesystem::path(s->profile_folder_) / "prefs.sqlite").string());
        engine::backend::PlatformAnalytics::SetFilePath(
            (std::filesystem::path(s->profile_folder_) / "analytics.jsonl").string());
        engine::Log::Info(std::string(kTag) + "Profile \"" + o.profile + "\" in " + s->profile_folder_);
    }
    s->room_host_ = settings->server_address;
    s->room_port_ = static_cast<std::uint16_t>(settings->server_port);
    // Rebuilt from the parsed parts, so a final slash is gone. StartBackend() cuts the host out of
    // this string and relies on exactly this shape.
    s->backend_url_ = "http://" + Address(backend_host, backend_port);
    settings->backend_url = s->backend_url_;
    // The defaults are set before the return below, so they hold even when no server is to be
    // started here.
    engine::net::RoomRuntime::set_default_settings(settings);
    engine::backend::BackendOptions backend_options;
    backend_options.url = s->backend_url_;
    engine::backend::Backend::SetDefaultOptions(backend_options);

    if (!settings->embedded || !o.start_servers) return s;
    // Servers elsewhere are the operator's; only this machine's addresses are served here.
    if (IsLoopbackHost(s->room_host_))
        s->StartRoomServer(&why);
    else
        engine::Log::Info(std::string(kTag) + "Room server " + Address(s->room_host_, s->room_port_) +
                          " is not on this machine: not starting one");
    if (IsLoopbackHost(backend_host))
        s->StartBackend(backend_port, &why);
    else
        engine::Log::Info(std::string(kTag) + "Backend " + s->backend_url_ + " is not on this machine: not starting one");
    return s;
}

// Binds first and probes only after a failure, so a free port costs no waiting. StartBackend()
// asks first instead.
bool OnlineServices::StartRoomServer(std::string* error) {
    const std::string where = Address(room_host_, room_port_);
    // A bound port means another process serves it: ask it before deciding.
    roomsvc::RoomServerSettings rs;
    rs.bind_address = room_host_ == "localhost" ? "127.0.0.1" : room_host_;
    rs.port = room_port_;
    auto server = std::make_unique<roomsvc::RoomServer>(rs);
    if (server->Start()) {
        // Ownership is taken only after a successful start, which is what lets runs_room_server()
        // tell an own server from a found one.
        room_server_ = std::move(server);
        engine::Log::Info(std::string(kTag) + "Started the room server on " + where);
        return true;
    }
    if (RoomServerAnswers(room_host_, room_port_)) {
        engine::Log::Info(std::string(kTag) + "Using the room server already running on " + where);
        return true;
    }
    *error = "the room server port " + where + " is taken by something that is not a room server";
    engine::Log::Error(std::string(kTag) + *error);
    return false;
}

bool OnlineServices::StartBackend(std::uint16_t port, std::string* error) {
    // The backend's data file is shared by every profile: asking first avoids opening it for
    // nothing when another game process serves it already.
    std::string host = backend_url_.substr(7, backend_url_.rfind(':') - 7);
    auto found = [&] {
        if (!BackendAnswers(host, port)) return false;
        engine::Log::Info(std::string(kTag) + "Using the backend already running on " + backend_url_);
        return true;
    };
    if (found()) return true;
    services::backend::BackendServerOptions bo;
    bo.bindAddress = host == "localhost" ? "127.0.0.1" : host;
    bo.port = port;
    std::error_code ec;
    // The default profile creates no folder in Start(), so the data folder may not exist yet. It
    // is data_root_ and not the profile's folder, because all profiles use one data file.
    std::filesystem::create_directories(data_root_, ec);
    bo.dataFile = (std::filesystem::path(data_root_) / "embedded-backend.sqlite").string();
    auto server = std::make_unique<services::backend::BackendServer>(bo);
    if (server->Start()) {
        backend_ = std::move(server);
        engine::Log::Info(std::string(kTag) + "Started the backend on " + backend_url_);
        return true;
    }
    // Another game process may have started one meanwhile.
    if (found()) return true;
    *error = "no backend could be started or found on " + backend_url_;
    engine::Log::Error(std::string(kTag) + *error);
    return false;
}

}  // namespace services
