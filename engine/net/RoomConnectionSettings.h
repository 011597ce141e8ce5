#pragma once
// Where and how the game meets the room service: the "RoomConnectionSettings" asset under
// content/, read when the runtime connects. "embedded" (the default) asks the game to start the
// room and backend servers in its own process on loopback when none answer there already.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/net/RoomClient.h"

namespace engine::net {

class RoomConnectionSettings : public ScriptableObject {
public:
    static constexpr const char* kResourcePath = "RoomConnectionSettings";

    std::string server_address = "127.0.0.1";
    int server_port = kDefaultRoomPort;
    std::string app_version = "1";  // clients of different versions never meet
    std::string app_id;
    int send_rate = 10;           // sends of state per second
    int serialization_rate = 10;  // state writes per second
    bool embedded = true;
    std::string backend_url = "http://127.0.0.1:8787";
    // Resource paths a peer may make this client build: an exact path, or a folder ending in "/"
    // (its direct and nested entries).
    std::vector<std::string> networked_prefabs;
    ENGINE_FIELDS(server_address, server_port, app_version, app_id, send_rate, serialization_rate, embedded,
                  backend_url, networked_prefabs)

    // The asset, or the defaults (with a log line) when it is missing or malformed.
    static std::shared_ptr<RoomConnectionSettings> Load();
    // Empty when usable; else why not (port, rates, address).
    std::string Problem() const;
    bool AllowsPrefab(std::string_view path) const;
    ConnectSettings ToConnectSettings() const;
};

}  // namespace engine::net
