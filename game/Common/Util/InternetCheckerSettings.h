#pragma once
// What the internet checker pings and how often: the resource "InternetCheckerSettings"
// (content/InternetCheckerSettings.json). Without it the checker keeps its built-in values.
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/core/Resources.h"

namespace XQ::Common {

struct InternetCheckerSettings : engine::ScriptableObject {
    std::vector<std::string> PingAddresses;  // IPv4 texts, tried in this order
    float ConnectionTimeout = 5.0f;
    bool AutoCheckForConnectChanges = true;
    float AutoCheckInterval = 40.0f;
    ENGINE_FIELDS(PingAddresses, ConnectionTimeout, AutoCheckForConnectChanges, AutoCheckInterval)
};

}  // namespace XQ::Common
