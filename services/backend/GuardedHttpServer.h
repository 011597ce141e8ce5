#pragma once
// The HTTP server with the connection handling the backend needs against slow or greedy
// clients: a deadline for receiving each whole request (head and body), a cap on open
// connections per remote address, and a way for a handler to end the connection after its
// answer (a body refused before it was read must not be taken for the next request). When all
// but the last two threads are held, a new connection is served only when its request head
// arrives whole at once (health checks, every real client); a slow one is answered 503, so slow
// clients from many addresses cannot take every thread either.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace services::backend {

class GuardedHttpServer : public httplib::Server {
public:
    GuardedHttpServer(std::chrono::milliseconds requestDeadline, size_t maxConnectionsPerAddress, size_t threads)
        : deadline_(requestDeadline), perAddress_(maxConnectionsPerAddress), threads_(threads) {}

    // Called from a handler: close the connection once the current answer is written.
    static void CloseAfterAnswer(httplib::Response& res);

    uint64_t refusedConnections() const { return refused_; }
    uint64_t expiredRequests() const { return expired_; }

private:
    bool process_and_close_socket(socket_t sock) override;
    bool Admit(const std::string& address);
    void Release(const std::string& address);
    void LogThrottled(const std::string& line);
    bool Serve(socket_t sock, const std::string& address, size_t requests);

    std::chrono::milliseconds deadline_;
    size_t perAddress_;
    size_t threads_;
    std::atomic<size_t> busy_{0};  // connections being served
    std::mutex mutex_;
    std::map<std::string, size_t> open_;  // open connections per remote address
    std::atomic<uint64_t> refused_{0};
    std::atomic<uint64_t> expired_{0};
    std::atomic<int64_t> lastLog_{0};
};

}  // namespace services::backend
