#pragma once
// Network reachability and ping, behind a replaceable backend: the system backend reads the
// network interfaces and pings with ICMP (or a TCP connect where ICMP is not allowed); tests
// install a scripted backend and never touch a real network.
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class NetworkReachability { NotReachable, CarrierData, LocalAreaNetwork };
// "NotReachable", "CarrierData", "LocalAreaNetwork".
const char* NetworkReachabilityName(NetworkReachability reachability);

// One interface as the system reports it (one entry per interface, addresses merged).
struct NetworkInterfaceInfo {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool hasRoutableAddress = false;  // an IPv4 address, or an IPv6 one that is not link-local
};

// Local network wins over carrier data (a phone on Wi-Fi uses it first); an interface counts
// only when up, running, not loopback and holding a routable address. Carrier-data interfaces
// are told apart by name (rmnet*, ccmni*, wwan*, pdp_ip*, ppp*).
NetworkReachability ClassifyInterfaces(const std::vector<NetworkInterfaceInfo>& interfaces);

// A ping in flight. time() is the round trip in whole milliseconds (at least 1 for an answer),
// -1 while unfinished or when no answer came.
class PingProbe {
public:
    virtual ~PingProbe() = default;
    virtual bool isDone() const = 0;
    virtual int time() const = 0;
};

class NetworkBackend {
public:
    virtual ~NetworkBackend() = default;
    virtual NetworkReachability reachability() = 0;
    // `address` is IPv4 text; an address that is not one gives a ping that is done with -1.
    virtual std::unique_ptr<PingProbe> StartPing(const std::string& address) = 0;
};

// The process-wide backend (the system one unless a test installed another).
class Network {
public:
    static NetworkReachability reachability();
    static std::unique_ptr<PingProbe> StartPing(const std::string& address);

    static std::shared_ptr<NetworkBackend> backend();
    static void SetBackend(std::shared_ptr<NetworkBackend> backend);
    // Back to a fresh system backend.
    static void ResetBackend();
};

}  // namespace engine
