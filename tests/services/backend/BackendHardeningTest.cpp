// The backend against hostile callers, over raw sockets on loopback: bodies judged before they
// are read (chunked ones too), a whole-request deadline, a per-address connection cap that keeps
// health checks answered under slow clients, and a limit on anonymous sign-ups per address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "BackendTestSupport.h"
#include "engine/core/Log.h"

namespace backend_test {
namespace {

using Clock = std::chrono::steady_clock;

// A client socket bound to `from` (any 127/8 address is loopback) connected to the server.
int Open(int port, const char* from = "127.0.0.1") {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void SendText(int fd, const std::string& text) {
    size_t off = 0;
    while (off < text.size()) {
        ssize_t n = ::send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;  // the server may hang up on a refused body: that is fine
        off += static_cast<size_t>(n);
    }
}

// The answer's status once its head has arrived; 0 when the connection closed or `wait` passed.
int ReadStatus(int fd, std::chrono::milliseconds wait = std::chrono::seconds(5), std::string* whole = nullptr) {
    std::string got;
    const auto end = Clock::now() + wait;
    while (got.find("\r\n\r\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return 0;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    if (whole) *whole = got;
    if (got.rfind("HTTP/1.1 ", 0) != 0 || got.size() < 12) return 0;
    return std::stoi(got.substr(9, 3));
}

// True when the server closes the connection within `wait`.
bool ClosedBy(int fd, std::chrono::milliseconds wait) {
    const auto end = Clock::now() + wait;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return true;
        }
    }
    return false;
}

std::string Head(const std::string& line, const std::string& token, const std::string& extra) {
    std::string h = line + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!token.empty()) h += "Authorization: Bearer " + token + "\r\n";
    return h + extra + "\r\n";
}

std::string Chunk(const std::string& data) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

class BackendGuard : public ::testing::Test {
protected:
    void Start(const std::function<void(sb::BackendServerOptions&)>& tune = {}) {
        auto o = ServerOptions(dir_.file("guard.sqlite"));
        o.maxBodyBytes = 64 * 1024;
        o.maxUnauthenticatedBodyBytes = 1024;
        o.clock = [this] { return now_.load(); };
        if (tune) tune(o);
        server_ = std::make_unique<sb::BackendServer>(o);
        ASSERT_TRUE(server_->Start());
    }
    void TearDown() override {
        if (server_) server_->Stop();
    }
    engine::LogCapture logs_;
    TempDir dir_;
    std::atomic<int64_t> now_{1'800'000'000};
    std::unique_ptr<sb::BackendServer> server_;
};

TEST_F(BackendGuard, BodiesAreJudgedBeforeTheyAreRead) {
    Start();
    const RawUser u = RawAnonymous(server_->url());
    const std::string row = "PUT /db/Leaderboards/Drift-Points/" + u.uid;
    struct Case {
        const char* what;
        std::string head;
        std::string body;  // sent only after the head was answered or not
        int status;
    };
    const std::string chunked = "Transfer-Encoding: chunked\r\n";
    const std::vector<Case> cases = {
        // No body is sent at all: the answer comes from the head alone.
        {"chunked without a token", Head(row, "", chunked), "", 401},
        {"chunked with a forged token", Head(row, "x.y", chunked), "", 401},
        {"a length without a token", Head(row, "", "Content-Length: 100\r\n"), "", 401},
        {"a length past the bound", Head(row, u.idToken, "Content-Length: 65537\r\n"), "", 413},
        {"sign-in past the tokenless bound", Head("POST /auth/signin", "", "Content-Length: 1025\r\n"), "", 413},
        {"a body for a call that takes none", Head("POST /nowhere", u.idToken, chunked), "", 404},
        {"form data",
         row + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + u.idToken +
             "\r\nContent-Type: multipart/form-data; boundary=x\r\nContent-Length: 10\r\n\r\n",
         "", 415},
        // Bodies that are read, and stopped at the bound however they are sent.
        {"chunked past the bound", Head(row, u.idToken, chunked), std::string(70 * 1024, 'c'), 413},
        {"tokenless chunked past the bound", Head("POST /auth/signin", "", chunked), std::string(2000, 's'), 413},
        {"sign-in at the tokenless bound", Head("POST /auth/signin", "", "Content-Length: 1024\r\n"),
         std::string(1024, ' '), 400},  // read whole: not a JSON object
    };
    for (const auto& c : cases) {
        int fd = Open(server_->port());
        ASSERT_GE(fd, 0);
        if (c.head.find("chunked") != std::string::npos && !c.body.empty()) {
            SendText(fd, c.head);
            for (size_t at = 0; at < c.body.size(); at += 8192) SendText(fd, Chunk(c.body.substr(at, 8192)));
            SendText(fd, "0\r\n\r\n");
        } else {
            SendText(fd, c.head + c.body);
        }
        EXPECT_EQ(ReadStatus(fd), c.status) << c.what;
        ::close(fd);
    }
    // A chunked row within the bound is stored.
    const std::string value = json{{"PlayerId", u.uid}, {"UserName", "C"}, {"Score", 7}}.dump();
    int fd = Open(server_->port());
    SendText(fd, Head(row, u.idToken, chunked) + Chunk(value.substr(0, 10)) + Chunk(value.substr(10)) + "0\r\n\r\n");
    EXPECT_EQ(ReadStatus(fd), 200);
    ::close(fd);
    EXPECT_EQ(server_->AdminGet("Leaderboards/Drift-Points/" + u.uid)["Score"], 7);
    EXPECT_EQ(Raw(server_->url(), "GET", "/health").status, 200);
}

TEST_F(BackendGuard, SlowClientsDoNotStopTheHealthCheck) {
    Start([](sb::BackendServerOptions& o) {
        o.requestThreads = 4;
        o.maxListeners = 2;
        o.maxConnectionsPerAddress = 3;
        o.requestDeadline = std::chrono::seconds(30);  // not what frees the threads here
    });
    // Twenty clients trickle a request head and never finish it: three get a slot, the rest are
    // turned away at once instead of queueing for a thread.
    std::vector<int> slow;
    int refused = 0;
    for (int i = 0; i < 20; ++i) {
        int fd = Open(server_->port());
        ASSERT_GE(fd, 0);
        SendText(fd, "GET /health HTTP/1.1\r\nHo");
        slow.push_back(fd);
    }
    for (int fd : slow) refused += ReadStatus(fd, std::chrono::milliseconds(300)) == 503;
    EXPECT_EQ(refused, 17);
    // Another address is answered while the three still hold their threads.
    int fd = Open(server_->port(), "127.0.0.2");
    ASSERT_GE(fd, 0);
    const auto asked = Clock::now();
    SendText(fd, "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(ReadStatus(fd, std::chrono::seconds(3)), 200);
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(2));
    ::close(fd);
    EXPECT_TRUE(logs_.Contains("refused a connection from 127.0.0.1"));

    // Slow clients from many addresses: the last two threads take only requests that arrive at once.
    std::vector<int> spread;
    for (int i = 0; i < 12; ++i) {
        int s = Open(server_->port(), ("127.0.0." + std::to_string(10 + i)).c_str());
        ASSERT_GE(s, 0);
        SendText(s, "GET /health HTTP/1.1\r\nHo");
        spread.push_back(s);
    }
    int busy = 0;
    for (int s : spread) busy += ReadStatus(s, std::chrono::seconds(3)) == 503;
    EXPECT_EQ(busy, 11);  // one more took the last unreserved thread
    fd = Open(server_->port(), "127.0.0.2");
    SendText(fd, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(ReadStatus(fd, std::chrono::seconds(3)), 200);
    ::close(fd);
    EXPECT_TRUE(logs_.Contains("all but the reserved threads are busy"));
    for (int s : slow) ::close(s);
    for (int s : spread) ::close(s);
}

TEST_F(BackendGuard, ARequestMustArriveWholeWithinTheDeadline) {
    Start([](sb::BackendServerOptions& o) { o.requestDeadline = std::chrono::milliseconds(300); });
    int fd = Open(server_->port());
    ASSERT_GE(fd, 0);
    // One header byte every 20 ms: each read is quick, the request never completes.
    const std::string head = "GET /health HTTP/1.1\r\nX-Slow: " + std::string(200, 'a');
    const auto start = Clock::now();
    bool closed = false;
    for (size_t i = 0; i < head.size() && !closed; ++i) {
        SendText(fd, head.substr(i, 1));
        closed = ClosedBy(fd, std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(closed || ClosedBy(fd, std::chrono::seconds(2)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(logs_.Contains("did not arrive whole within 300 ms"));
    ::close(fd);
    EXPECT_EQ(Raw(server_->url(), "GET", "/health").status, 200);  // a prompt one is still served
}

TEST_F(BackendGuard, AnonymousSignUpsAreLimitedPerAddressOnTheServerClock) {
    Start([](sb::BackendServerOptions& o) { o.anonymousSignUpsPerMinute = 3; });
    auto signUp = [&] { return Raw(server_->url(), "POST", "/auth/anonymous", "{}").status; };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(signUp(), 200) << i;
    const RawAnswer refused = Raw(server_->url(), "POST", "/auth/anonymous", "{}");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body.value("error", ""), "too_many_requests");
    now_ += 59;
    EXPECT_EQ(signUp(), 429);
    now_ += 1;  // the first three are a minute old
    EXPECT_EQ(signUp(), 200);
    EXPECT_TRUE(logs_.Contains("anonymous sign-up refused for 127.0.0.1"));
    // Another address has its own allowance.
    int fd = Open(server_->port(), "127.0.0.2");
    SendText(fd, Head("POST /auth/anonymous", "", "Content-Length: 2\r\nConnection: close\r\n") + "{}");
    EXPECT_EQ(ReadStatus(fd), 200);
    ::close(fd);
}

}  // namespace
}  // namespace backend_test
