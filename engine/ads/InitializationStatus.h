#pragma once
// What SDK start-up reports: the state of each mediation adapter by class name.
#include <map>
#include <string>

namespace engine::ads {

enum class AdapterState { NotReady, Ready };
// "NotReady", "Ready".
const char* AdapterStateName(AdapterState state);

struct AdapterStatus {
    AdapterState initializationState = AdapterState::NotReady;
    std::string description;
    int latencyMillis = 0;
};

struct InitializationStatus {
    std::map<std::string, AdapterStatus> adapterStatusMap;

    // Null when no adapter of that name took part.
    const AdapterStatus* getAdapterStatusForClassName(const std::string& className) const;
};

}  // namespace engine::ads
