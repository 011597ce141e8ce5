#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "engine/core/Log.h"
#include "engine/http/Network.h"
#include "engine/http/Ping.h"
#include "engine/http/SystemNetwork.h"
#include "tests/engine/http/ScriptedNetwork.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

TEST(Reachability, ClassifiesInterfaces) {
    // The defaults describe a usable interface, so a case spells out just the flags that differ.
    auto iface = [](std::string name, bool up = true, bool running = true, bool loopback = false,
                    bool addr = true) {
        return NetworkInterfaceInfo{std::move(name), up, running, loopback, addr};
    };
    struct Case {
        std::vector<NetworkInterfaceInfo> interfaces;
        NetworkReachability expected;
    };
    // Names count as well as flags: rmnet_data0 is classed as mobile data, eth0 as local network.
    // In the Wi-Fi row wwan0 comes first on purpose, so taking the first usable interface would
    // give the wrong result.
    const Case cases[] = {
        {{}, NetworkReachability::NotReachable},
        {{iface("lo", true, true, true)}, NetworkReachability::NotReachable},
        {{iface("eth0", false)}, NetworkReachability::NotReachable},                     // down
        {{iface("wlan0", true, false)}, NetworkReachability::NotReachable},              // no carrier
        {{iface("eth0", true, true, false, false)}, NetworkReachability::NotReachable},  // no usable address
        {{iface("lo", true, true, true), iface("rmnet_data0")}, NetworkReachability::CarrierData},
        {{iface("wwan0"), iface("wlan0")}, NetworkReachability::LocalAreaNetwork},  // Wi-Fi wins
        {{iface("eth0")}, NetworkReachability::LocalAreaNetwork},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyInterfaces(c.interfaces), c.expected);
    EXPECT_STREQ(NetworkReachabilityName(NetworkReachability::CarrierData), "CarrierData");

    // The real system answers something without failing; loopback alone never counts.
    const auto system = SystemNetwork::ListInterfaces();
    // The expected value is derived from the machine's own list, since a fixed one would depend on
    // where the test runs.
    const auto r = SystemNetwork().reachability();
    EXPECT_EQ(r, ClassifyInterfaces(system));
}

// The test and the installed backend share one ScriptedNetwork, so a test can script answers while
// Network and Ping use it. The backend is static state, so without the reset it would leak into
// later tests.
class ScriptedNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { Network::SetBackend(network); }
    void TearDown() override { Network::ResetBackend(); }
    std::shared_ptr<testing::ScriptedNetwork> network = std::make_shared<testing::ScriptedNetwork>();
};

TEST_F(ScriptedNetworkTest, PingsAndReachabilityComeFromTheInstalledBackend) {
    network->set_reachability(NetworkReachability::NotReachable);
    EXPECT_EQ(Network::reachability(), NetworkReachability::NotReachable);
    network->set_reachability(NetworkReachability::CarrierData);
    EXPECT_EQ(Network::reachability(), NetworkReachability::CarrierData);
    {
        Ping ping("1.1.1.1");
        EXPECT_FALSE(ping.isDone());
        EXPECT_TRUE(ping.keepWaiting());
        EXPECT_EQ(ping.time(), -1);
        // Index 0 is the first ping started on this test's own backend. Probe and backend share
        // the ping's state, so the answer is visible without a wait.
        network->Answer(0, 30);
        EXPECT_TRUE(ping.isDone());
        EXPECT_EQ(ping.time(), 30);
        EXPECT_EQ(network->livePings(), 1);
    }
    EXPECT_EQ(network->livePings(), 0);  // destroying the ping stops it
    // Here -1 is a preset answer rather than the lack of one: the ping is done at once but its
    // time stays -1. A pending ping also reads -1, so isDone is what tells the two apart.
    network->set_autoAnswer(-1);
    Ping lost("9.9.9.9");
    EXPECT_TRUE(lost.isDone());
    EXPECT_EQ(lost.time(), -1);
    EXPECT_EQ(network->pingedAddresses(), (std::vector<std::string>{"1.1.1.1", "9.9.9.9"}));
}

// A loopback TCP listener standing in for a resolver's port.
struct Listener {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    Listener() {
        // Zero initialisation leaves the port at 0, which makes bind pick a free one; getsockname
        // reads it back below.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
};

// Sleeps 2 ms up to 500 times, so it gives up after about a second and returns false instead of
// hanging the test.
bool WaitDone(const PingProbe& p) {
    for (int i = 0; i < 500 && !p.isDone(); ++i) std::this_thread::sleep_for(2ms);
    return p.isDone();
}

TEST(SystemPing, LoopbackAnswersWithAPositiveTime) {
    // Nothing calls accept: the kernel completes the handshake through the listen backlog, so no
    // server thread is needed.
    Listener listener;
    const SystemNetwork::PingMethod methods[] = {SystemNetwork::PingMethod::Auto,
                                                 SystemNetwork::PingMethod::Tcp};
    for (auto method : methods) {
        SystemNetwork net({method, listener.port, 2s});
        auto probe = net.StartPing("127.0.0.1");
        ASSERT_TRUE(WaitDone(*probe));
        EXPECT_GE(probe->time(), 1);  // a finished answer never reads as 0 ms
    }
    // A refused connection is an answer from the host as well.
    Listener closed;
    const int closedPort = closed.port;
    ::close(closed.fd);
    // The destructor closes fd again; with -1 that call just fails, whereas the old number could
    // by then belong to another descriptor.
    closed.fd = -1;
    SystemNetwork tcpOnly({SystemNetwork::PingMethod::Tcp, closedPort, 2s});
    auto refused = tcpOnly.StartPing("127.0.0.1");
    ASSERT_TRUE(WaitDone(*refused));
    EXPECT_GE(refused->time(), 1);
}

TEST(SystemPing, BadAddressIsDoneWithoutAnAnswer) {
    LogCapture logs;
    SystemNetwork net({SystemNetwork::PingMethod::Auto, 53, 2s});
    for (const char* address : {"not-an-ip", "", "300.1.1.1", "::1"}) {
        auto probe = net.StartPing(address);
        ASSERT_TRUE(WaitDone(*probe)) << address;
        EXPECT_EQ(probe->time(), -1) << address;
    }
    // One warning for each of the four strings, including the empty one and "::1", which is a
    // valid address but IPv6.
    EXPECT_EQ(logs.CountContaining(LogLevel::Warning, "not an IPv4 address"), 4);
    // Stopping an unfinished ping returns at once.
    SystemNetwork slow({SystemNetwork::PingMethod::Icmp, 53, 10s});
    // The probe dies at the closing brace of the next line, so the span covers start and teardown.
    // A destructor that waited out the configured 10 s would break the 1 s bound.
    const auto start = std::chrono::steady_clock::now();
    { auto probe = slow.StartPing("127.0.0.1"); }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

}  // namespace
}  // namespace engine
