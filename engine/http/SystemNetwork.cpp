/*
 * Lists the machine's network interfaces and measures how long an IPv4 host takes to answer. Each
 * ping is an object with its own thread, which sends an ICMP echo, starts a TCP connect or does
 * both, then polls the sockets until one answers or the time runs out. The caller polls isDone and
 * then reads time; the two threads share only atomics and an eventfd. Destroying the probe wakes
 * the thread and waits for it, so a ping can be dropped at any moment.
 */
#include "engine/http/SystemNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Sole owner of one file descriptor, where -1 means none. Copying is deleted because two owners
// would close the same number twice, the second time perhaps after the system had handed it out
// again.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The Internet checksum: the ones' complement of the sum of big-endian 16-bit words, with carries
// folded back into the low half. Words 0xFFFF and 0x0002 add up to 0x10001, fold to 0x0002 and
// give 0xFFFD.
std::uint16_t Checksum(const std::uint8_t* data, size_t length) {
    std::uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2) sum += (std::uint32_t{data[i]} << 8) | data[i + 1];
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (length & 1) sum += std::uint32_t{data[length - 1]} << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

class SystemPingProbe : public PingProbe {
public:
    SystemPingProbe(std::string address, SystemNetwork::Options options)
        : address_(std::move(address)), options_(options), wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        // Started in the constructor body, when every member the thread reads has been
        // initialised.
        thread_ = std::thread([this] { Run(); });
    }
    ~SystemPingProbe() override {
        // The flag is set before the wake-up, so the thread finds it set when poll returns. The
        // join must finish before the members go away, since Run uses them to its end.
        stop_ = true;
        if (wake_.get() >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
        }
        if (thread_.joinable()) thread_.join();
    }

    bool isDone() const override { return done_.load(); }
    int time() const override { return time_.load(); }

private:
    // The time is stored before the done flag, so a caller that sees isDone() return true also
    // reads the final time.
    void Finish(int ms) {
        time_ = ms;
        done_ = true;
    }

    void Run() {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        // Only dotted IPv4 text is accepted; a host name is not resolved and ends the ping at once
        // with -1.
        if (inet_pton(AF_INET, address_.c_str(), &target.sin_addr) != 1) {
            Log::Warning("[Ping] not an IPv4 address: " + address_);
            Finish(-1);
            return;
        }
        // The steady clock is used because a change of the system time must not stretch or shorten
        // a ping.
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + options_.timeout;
        auto elapsedMs = [&] {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start);
            // Rounds up and never goes below 1, so 250 microseconds count as 1 ms and 1200 as 2
            // ms. A measured answer therefore differs from both 0 and the -1 of a failure.
            return std::max(1, static_cast<int>(std::ceil(us.count() / 1000.0)));
        };

        Fd icmp, tcp;
        // The low 16 bits of the clock serve as the sequence number by which the reply is
        // recognised.
        const std::uint16_t sequence =
            static_cast<std::uint16_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        if (options_.method != SystemNetwork::PingMethod::Tcp) {
            // A datagram ICMP socket delivers messages without the IP header, and Linux fills in
            // the echo identifier itself. If the system refuses the socket, the descriptor stays
            // -1 and Auto goes on with TCP alone.
            icmp.reset(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP));
            if (icmp.get() >= 0) {
                std::uint8_t packet[sizeof(icmphdr) + 16] = {};
                auto* header = reinterpret_cast<icmphdr*>(packet);
                header->type = ICMP_ECHO;
                header->un.echo.sequence = htons(sequence);
                // The checksum is taken while its own field is still zero, as the algorithm
                // requires; it comes out in host order, hence the htons when it is stored.
                const std::uint16_t sum = Checksum(packet, sizeof packet);
                header->checksum = htons(sum);
                if (::sendto(icmp.get(), packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&target),
                             sizeof target) < 0)
                    icmp.reset();
            }
        }
        if (options_.method != SystemNetwork::PingMethod::Icmp) {
            tcp.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            if (tcp.get() >= 0) {
                sockaddr_in to = target;
                to.sin_port = htons(static_cast<std::uint16_t>(options_.tcpPort));
                // A non-blocking connect can settle at once, for example on the local machine. A
                // refusal counts as success here as well, because it proves that the host
                // answered.
                if (::connect(tcp.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 ||
                    errno == ECONNREFUSED) {
                    Finish(elapsedMs());
                    return;
                }
                // EINPROGRESS is the normal case: the result comes later through poll. Another
                // error gives up on TCP but leaves a running ICMP attempt alone.
                if (errno != EINPROGRESS) tcp.reset();
            }
        }

        // Runs while at least one attempt is alive. If neither socket could be used, the loop is
        // skipped and the ping ends with -1 straight away.
        while (!stop_ && (icmp.get() >= 0 || tcp.get() >= 0)) {
            // The remaining time is worked out anew on each pass, so stray packets and interrupted
            // polls cannot push the deadline back.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            // poll ignores entries with a negative descriptor and leaves their revents at 0, so a
            // closed socket needs no special case.
            pollfd fds[3] = {{wake_.get(), POLLIN, 0}, {icmp.get(), POLLIN, 0}, {tcp.get(), POLLOUT, 0}};
            const int ready = ::poll(fds, 3, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) break;
            // The owner is being destroyed and waits in join, so no result is reported.
            if (stop_) return;
            if (icmp.get() >= 0 && (fds[1].revents & (POLLIN | POLLERR))) {
                if (ReadEchoReply(icmp.get(), target, sequence)) {
                    Finish(elapsedMs());
                    return;
                }
            }
            if (tcp.get() >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(tcp.get(), SOL_SOCKET, SO_ERROR, &error, &length);
                if (error == 0 || error == ECONNREFUSED) {
                    Finish(elapsedMs());
                    return;
                }
                // The connect failed for another reason, such as an unreachable host. Closing the
                // socket takes it out of the next poll; ICMP may still answer.
                tcp.reset();
            }
        }
        Finish(-1);
    }

    // True for an echo reply to our request from the pinged host; anything else is dropped.
    bool ReadEchoReply(int fd, const sockaddr_in& target, std::uint16_t sequence) {
        // Reads until the reply is found or recvfrom fails, which on this non-blocking socket is
        // also how an empty queue shows. Returning false only means that Run keeps waiting.
        for (;;) {
            std::uint8_t buffer[512];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n =
                ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) return false;
            if (static_cast<size_t>(n) < sizeof(icmphdr) || from.sin_addr.s_addr != target.sin_addr.s_addr) {
                Log::Info("[Ping] dropped a packet that is not an answer from " + address_);
                continue;
            }
            icmphdr header;
            // Copied out instead of cast, because the byte buffer need not be aligned for the
            // header type.
            std::memcpy(&header, buffer, sizeof header);
            if (header.type == ICMP_ECHOREPLY && ntohs(header.un.echo.sequence) == sequence) return true;
            Log::Info("[Ping] dropped an ICMP packet that is not our echo reply from " + address_);
        }
    }

    std::string address_;
    SystemNetwork::Options options_;
    Fd wake_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::atomic<int> time_{-1};
    // Declared last, so the flags and the wake-up descriptor exist before it and outlive it.
    std::thread thread_;
};

}  // namespace

std::vector<NetworkInterfaceInfo> SystemNetwork::ListInterfaces() {
    std::vector<NetworkInterfaceInfo> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        Log::Warning(std::string("[Network] could not list the network interfaces: ") + std::strerror(errno));
        return result;
    }
    // getifaddrs returns an entry per address, so one interface can appear several times. The map
    // merges those entries by name and also puts the result in name order.
    std::map<std::string, NetworkInterfaceInfo> byName;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        auto& info = byName[a->ifa_name];
        info.name = a->ifa_name;
        info.up = info.up || (a->ifa_flags & IFF_UP);
        info.running = info.running || (a->ifa_flags & IFF_RUNNING);
        info.loopback = info.loopback || (a->ifa_flags & IFF_LOOPBACK);
        // An entry may come without an address; its flags have been taken over by then.
        if (!a->ifa_addr) continue;
        if (a->ifa_addr->sa_family == AF_INET) {
            info.hasRoutableAddress = true;
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            // IPv6 interfaces usually give themselves a link-local address without any network
            // behind it, so such an address proves nothing.
            if (!IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr))
                info.hasRoutableAddress = true;
        }
    }
    freeifaddrs(list);
    for (auto& [name, info] : byName) result.push_back(std::move(info));
    return result;
}

NetworkReachability SystemNetwork::reachability() {
    return ClassifyInterfaces(ListInterfaces());
}

// Returns at once, with the measuring left to the probe's thread. The options are copied into the
// probe, which therefore does not depend on this object's lifetime.
std::unique_ptr<PingProbe> SystemNetwork::StartPing(const std::string& address) {
    return std::make_unique<SystemPingProbe>(address, options_);
}

}  // namespace engine
