#pragma once
// The network backend of a real system: reachability from the interface list (getifaddrs),
// pings on a worker thread of their own.
#include <chrono>
#include <vector>

#include "engine/http/Network.h"

namespace engine {

class SystemNetwork : public NetworkBackend {
public:
    enum class PingMethod {
        Auto,  // ICMP echo and a TCP connect at once; the first answer counts
        Icmp,  // ICMP echo only (needs an unprivileged ICMP socket or the right to one)
        Tcp,   // TCP connect only; a refused connection is an answer too (the host replied)
    };
    struct Options {
        PingMethod method = PingMethod::Auto;
        int tcpPort = 53;  // public resolvers listen here
        // A ping with no answer by then ends as done with -1.
        std::chrono::milliseconds timeout{10'000};
    };

    SystemNetwork() = default;
    explicit SystemNetwork(Options options) : options_(options) {}

    NetworkReachability reachability() override;
    std::unique_ptr<PingProbe> StartPing(const std::string& address) override;

    static std::vector<NetworkInterfaceInfo> ListInterfaces();

private:
    Options options_;
};

}  // namespace engine
