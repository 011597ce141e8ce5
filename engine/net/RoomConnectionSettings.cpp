/*
 * Loads the connection settings, replacing a missing or unusable resource with defaults so callers
 * never get null, converts them for RoomClient::Connect, and checks prefab paths against an allow
 * list.
 */
#include "engine/net/RoomConnectionSettings.h"

#include "engine/core/Log.h"

namespace engine::net {

std::shared_ptr<RoomConnectionSettings> RoomConnectionSettings::Load() {
    auto s = Resources::Load<RoomConnectionSettings>(kResourcePath);
    if (s && s->Problem().empty()) return s;
    Log::Error(std::string("[RoomRuntime] ") + (s ? "Unusable connection settings (" + s->Problem() + ")" :
                                                    std::string("No connection settings")) +
               "; using the defaults");
    return std::make_shared<RoomConnectionSettings>();
}

// Reports only the first failed check; an empty string means usable, which Load() relies on.
std::string RoomConnectionSettings::Problem() const {
    if (server_address.empty()) return "no server address";
    if (server_port < 1 || server_port > 65535) return "server port outside 1..65535";
    if (send_rate < 1 || send_rate > 100) return "send rate outside 1..100";
    if (serialization_rate < 1 || serialization_rate > 100) return "serialization rate outside 1..100";
    if (app_version.empty()) return "no app version";
    return {};
}

bool RoomConnectionSettings::AllowsPrefab(std::string_view path) const {
    if (!IsSafeResourcePath(path, WireLimits().max_path)) return false;
    for (const auto& entry : networked_prefabs) {
        // back() on an empty string is undefined, so blank entries must be skipped first.
        if (entry.empty()) continue;
        if (entry.back() == '/') {
            // A trailing slash admits everything beneath, at any depth: "Props/" matches
            // "Props/Crate" but not "Props/" itself.
            if (path.size() > entry.size() && path.substr(0, entry.size()) == entry) return true;
        } else if (path == entry) {
            return true;
        }
    }
    return false;
}

ConnectSettings RoomConnectionSettings::ToConnectSettings() const {
    ConnectSettings c;
    c.host = server_address;
    // Lossless only within the range Problem() enforces; 65536 would wrap to 0.
    c.port = static_cast<std::uint16_t>(server_port);
    c.game_version = app_version;
    c.app_id = app_id;
    return c;
}

}  // namespace engine::net
