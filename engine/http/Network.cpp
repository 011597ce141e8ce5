/*
 * Routes reachability and ping requests to one process-wide backend, creating the system backend
 * on first use when none is installed. Both calls fetch it through backend(), so a replacement
 * takes effect from the next call. ClassifyInterfaces stands apart: it works on the list it is
 * given and touches no shared state.
 */
#include "engine/http/Network.h"

#include <array>
#include <mutex>
#include <string_view>

#include "engine/http/SystemNetwork.h"

namespace engine {

const char* NetworkReachabilityName(NetworkReachability reachability) {
    switch (reachability) {
        case NetworkReachability::NotReachable:
            return "NotReachable";
        case NetworkReachability::CarrierData:
            return "CarrierData";
        case NetworkReachability::LocalAreaNetwork:
            return "LocalAreaNetwork";
    }
    return "NotReachable";
}

NetworkReachability ClassifyInterfaces(const std::vector<NetworkInterfaceInfo>& interfaces) {
    static constexpr std::array<std::string_view, 5> kCarrierPrefixes = {"rmnet", "ccmni", "wwan", "pdp_ip",
                                                                         "ppp"};
    bool carrier = false;
    for (const auto& i : interfaces) {
        if (!i.up || !i.running || i.loopback || !i.hasRoutableAddress) continue;
        bool isCarrier = false;
        // substr stops at the end of the name, so a short name such as "en" just fails to match,
        // while "rmnet0" is cut to "rmnet" and matches.
        for (auto prefix : kCarrierPrefixes)
            if (std::string_view(i.name).substr(0, prefix.size()) == prefix) isCarrier = true;
        // One usable non-carrier interface settles the answer in any order: rmnet0 followed by
        // wlan0 sets carrier first, then returns LocalAreaNetwork here.
        if (!isCarrier) return NetworkReachability::LocalAreaNetwork;
        carrier = true;
    }
    return carrier ? NetworkReachability::CarrierData : NetworkReachability::NotReachable;
}

namespace {
std::mutex g_mutex;
std::shared_ptr<NetworkBackend> g_backend;
}  // namespace

std::shared_ptr<NetworkBackend> Network::backend() {
    std::lock_guard lock(g_mutex);
    if (!g_backend) g_backend = std::make_shared<SystemNetwork>();
    // The caller gets its own shared reference, so a backend replaced meanwhile lives until the
    // call using it ends.
    return g_backend;
}

void Network::SetBackend(std::shared_ptr<NetworkBackend> backend) {
    std::lock_guard lock(g_mutex);
    // Null is allowed: the next backend() call then creates a new system backend.
    g_backend = std::move(backend);
}

void Network::ResetBackend() {
    SetBackend(nullptr);
}

NetworkReachability Network::reachability() {
    return backend()->reachability();
}

std::unique_ptr<PingProbe> Network::StartPing(const std::string& address) {
    return backend()->StartPing(address);
}

}  // namespace engine
