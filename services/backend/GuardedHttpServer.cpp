/*
 * Serves accepted connections on httplib's worker threads while limiting what one client can hold.
 * Each connection is first counted against its remote address, then against the busy threads, and
 * is answered with a bare 503 if either check refuses it. An admitted one goes through a loop of
 * requests read from a stream that enforces a deadline on arrival. Handlers can end the connection
 * through a per-thread flag which that loop reads after each request.
 */
#include "services/backend/GuardedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "engine/core/Log.h"

namespace services::backend {

using Clock = std::chrono::steady_clock;

namespace {

// Serve and the handlers it reaches run on one thread, so this flag links them without passing the
// connection along. Serve clears it before each request, or one connection's wish would end the
// next.
thread_local bool t_closeAfterAnswer = false;

// Gives empty text and port 0 when the socket has no readable address. Such peers then share one
// entry in the per-address count.
std::string AddressOf(int sock, bool peer, int* port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                        : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    char text[INET6_ADDRSTRLEN] = "";
    if (port) *port = 0;
    if (rc != 0) return {};
    if (addr.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        if (port) *port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        if (port) *port = ntohs(a->sin6_port);
    }
    return text;
}

// Waits for `events` up to `ms` (negative: not at all); > 0 when ready.
int WaitFor(int sock, short events, int64_t ms) {
    // poll() takes a negative time as "wait for ever", so it must not get through. The cap below
    // keeps the 64-bit value within poll's int.
    if (ms < 0) return 0;
    pollfd p{sock, events, 0};
    int rc;
    do rc = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(ms, 1 << 30)));
    while (rc < 0 && errno == EINTR);
    return rc;
}

// A socket stream whose reads stop at the request's deadline, however the bytes trickle in.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int sock, std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout)
        : sock_(sock), readTimeout_(readTimeout), writeTimeout_(writeTimeout) {}
    // Must run before each request: it also clears the expiry left by the one before.
    void StartRequest(Clock::time_point deadline) {
        deadline_ = deadline;
        expired_ = false;
    }
    bool expired() const { return expired_; }

    bool is_readable() const override {
        for (;;) {
            // Rounded up, since rounding down would turn a last 0.4 ms into 0 and expire the
            // request early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) {
                expired_ = true;
                return false;
            }
            const auto wait = std::min(left, readTimeout_);
            const int rc = WaitFor(sock_, POLLIN, wait.count());
            // Nonzero is final: ready gives true, a poll error false. Zero means the wait ran out,
            // and which limit was the shorter decides what follows.
            if (rc != 0) return rc > 0;
            // With a read time-out of 5 s and 8 s left, 5 s of silence ends here without marking
            // expiry. With 2 s left, the loop goes round once more and sets expired_.
            if (wait == readTimeout_) return false;  // the plain read time-out
        }
    }
    bool is_writable() const override { return WaitFor(sock_, POLLOUT, writeTimeout_.count()) > 0; }
    ssize_t read(char* ptr, size_t size) override {
        if (!is_readable()) return -1;
        ssize_t n;
        do n = ::recv(sock_, ptr, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }
    // Writes have only their own time-out, so a long answer may outlast the request deadline.
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that could end
    // the process.
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = AddressOf(sock_, true, &port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { ip = AddressOf(sock_, false, &port); }
    socket_t socket() const override { return sock_; }

private:
    int sock_;
    std::chrono::milliseconds readTimeout_, writeTimeout_;
    // Before StartRequest this is the clock's epoch, so a read would count as expired.
    Clock::time_point deadline_{};
    mutable bool expired_ = false;
};

}  // namespace

// Call it on the thread handling the request. The header tells the client, and the flag makes
// Serve leave its loop.
void GuardedHttpServer::CloseAfterAnswer(httplib::Response& res) {
    t_closeAfterAnswer = true;
    res.set_header("Connection", "close");
}

// One line a second at most: a flood of refusals must not flood the log.
void GuardedHttpServer::LogThrottled(const std::string& line) {
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    // The exchange returns the second last stored, so repeat calls within that second are dropped.
    if (lastLog_.exchange(now) != now) engine::Log::Warning(line);
}

// Each true must be paired with one Release, or the address loses a slot for good.
bool GuardedHttpServer::Admit(const std::string& address) {
    std::lock_guard lock(mutex_);
    size_t& open = open_[address];
    if (open >= perAddress_) return false;
    ++open;
    return true;
}

void GuardedHttpServer::Release(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(address);
    // Dropping the entry at zero keeps the map from growing with addresses that have gone.
    if (it != open_.end() && --it->second == 0) open_.erase(it);
}

namespace {

// Written by hand because no request has been parsed. The message goes into the JSON unescaped, so
// it must hold no quotes or backslashes.
void AnswerBusy(int sock, const char* message) {
    const std::string body = std::string(R"({"error":"too_many_connections","message":")") + message + "\"}";
    const std::string answer =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nConnection: close\r\n"
        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    [[maybe_unused]] ssize_t n = ::send(sock, answer.data(), answer.size(), MSG_NOSIGNAL);
}

// Whether the connection's first request head arrives whole at once, as every real client
// sends it (looked at without taking it off the socket).
bool IsPromptRequest(int sock) {
    const auto until = Clock::now() + std::chrono::milliseconds(100);
    char buf[8192];  // only peeked into: the bytes stay on the socket
    for (;;) {
        const ssize_t n = ::recv(sock, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            if (std::string_view(buf, static_cast<size_t>(n)).find("\r\n\r\n") != std::string_view::npos) return true;
            // A peek starts at the first byte each time, so once the buffer is full a longer head
            // could never show its end.
            if (static_cast<size_t>(n) == sizeof buf) return false;
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || WaitFor(sock, POLLIN, std::min<int64_t>(left, 20)) < 0) return false;
    }
}

}  // namespace

// Takes over the socket: each branch falls through to the shutdown and close at the end. A
// connection over the address limit is turned away before it counts as busy, and must not be
// released.
bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    const std::string address = AddressOf(sock, true, nullptr);
    bool ret = false;
    if (!Admit(address)) {
        ++refused_;
        LogThrottled("[BackendServer] refused a connection from " + address + ": " + std::to_string(perAddress_) +
                     " already open (" + std::to_string(refused_.load()) + " refused so far)");
        AnswerBusy(sock, "Too many connections from this address.");
    } else {
        // The last two threads take only requests that arrive at once (health checks among them).
        const bool reserved = ++busy_ + 2 > threads_;
        if (reserved && !IsPromptRequest(sock)) {
            ++refused_;
            LogThrottled("[BackendServer] refused a connection from " + address + ": all but the reserved threads are busy");
            AnswerBusy(sock, "The server is busy.");
        } else {
            ret = Serve(sock, address, keep_alive_max_count_);
        }
        --busy_;
        Release(address);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ret;
}

// Up to `requests` requests of one connection, each received within the deadline.
bool GuardedHttpServer::Serve(socket_t sock, const std::string& address, size_t requests) {
    bool ret = false;
    using std::chrono::milliseconds;
    // Joins httplib's two-part time-outs: 5 s and 500000 us become 5500 ms.
    DeadlineStream strm(sock, milliseconds(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                        milliseconds(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
    for (size_t count = requests; count > 0 && svr_sock_ != INVALID_SOCKET; --count) {
        // Between requests, wait for the next one in short steps, so a stop is seen at once.
        bool readable = false;
        for (auto until = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
             !readable && svr_sock_ != INVALID_SOCKET && Clock::now() < until;) {
            const int rc = WaitFor(sock, POLLIN, 50);
            if (rc < 0) break;
            readable = rc > 0;
        }
        if (!readable) break;
        t_closeAfterAnswer = false;
        // The deadline starts once bytes are waiting, so idle time between requests falls under
        // the keep-alive limit instead.
        strm.StartRequest(Clock::now() + deadline_);
        bool closed = false;
        // On the last permitted request, count == 1 tells httplib to close the connection
        // afterwards.
        ret = process_request(strm, count == 1, closed, nullptr);
        if (strm.expired()) {
            ++expired_;
            LogThrottled("[BackendServer] a request from " + address + " did not arrive whole within " +
                         std::to_string(deadline_.count()) + " ms; connection closed (" +
                         std::to_string(expired_.load()) + " so far)");
        }
        // After a request cut short, the stream may stand in the middle of it, and reading on
        // would take the rest for a new request.
        if (!ret || closed || t_closeAfterAnswer || strm.expired()) break;
    }
    return ret;
}

}  // namespace services::backend
