#pragma once
// The stand-in hosted backend: sign-in, the realtime JSON database with its access rules and
// live listeners (server-sent events), analytics events and remote configuration, over HTTP.
// Runs as its own program or inside a test process on a free loopback port.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/backend/Crypto.h"
#include "services/backend/JsonTree.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace services::backend {

class DataStore;
class GuardedHttpServer;
class ListenerHub;
class SqliteDb;
class TokenSigner;
class UserStore;

struct BackendServerOptions {
    std::string bindAddress = "127.0.0.1";  // loopback unless told otherwise
    int port = 0;                           // 0: any free port
    std::string dataFile = ":memory:";      // one SQLite file holds everything
    bool fullSync = true;                   // acknowledged writes survive a power loss too
    int64_t tokenLifetimeSeconds = 3600;
    std::function<int64_t()> clock;  // Unix seconds; the system clock when empty
    size_t maxBodyBytes = 256 * 1024;           // bodies of callers with a valid token
    size_t maxUnauthenticatedBodyBytes = 16 * 1024;  // bodies of callers without one (sign-in calls)
    // Each request's head and body must arrive whole within this time, however slowly sent.
    std::chrono::milliseconds requestDeadline{10000};
    size_t maxConnectionsPerAddress = 32;  // open connections from one remote address
    size_t anonymousSignUpsPerMinute = 20;  // per remote address; 0: no limit
    size_t maxListeners = 128;  // open listener streams; each holds one server thread
    size_t requestThreads = 16;
    std::chrono::milliseconds heartbeat{500};
    std::string tokenSecret;  // empty: a random secret kept in the data file
    PasswordHashCost passwordCost;
};

struct AnalyticsRecord {
    std::string uid;  // empty when sent without a signed-in user
    std::string name;
    Json params;  // name -> text, integer or floating-point value
};

class BackendServer {
public:
    explicit BackendServer(BackendServerOptions options = {});
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Opens the data file and starts serving; false (with a log line) when it cannot.
    bool Start();
    void Stop();
    bool running() const { return running_; }
    int port() const { return port_; }
    std::string url() const;

    // Operator actions (no access rules): seed settings, read what clients stored.
    bool AdminSet(const std::string& path, const Json& value);
    Json AdminGet(const std::string& path);
    void SetRemoteConfig(const std::string& name, const Json& value);
    std::vector<AnalyticsRecord> analyticsEvents();
    size_t listenerCount() const;

private:
    struct Caller;
    int64_t Now() const;
    std::optional<Caller> Authenticate(const httplib::Request& req, httplib::Response& res);
    void Routes();
    void HandleAnonymous(const httplib::Request&, httplib::Response&);
    void HandleSignUp(const httplib::Request&, httplib::Response&);
    void HandleSignIn(const httplib::Request&, httplib::Response&);
    void HandleLink(const httplib::Request&, httplib::Response&);
    void HandleRefresh(const httplib::Request&, httplib::Response&);
    void HandleProfile(const httplib::Request&, httplib::Response&);
    void HandleSignOut(const httplib::Request&, httplib::Response&);
    void HandleUser(const httplib::Request&, httplib::Response&);
    void HandleGet(const httplib::Request&, httplib::Response&);
    void HandlePut(const httplib::Request&, httplib::Response&);
    void HandleListen(const httplib::Request&, httplib::Response&);
    void HandleAnalytics(const httplib::Request&, httplib::Response&);
    void HandleConfig(const httplib::Request&, httplib::Response&);
    void AnswerSession(httplib::Response& res, const std::string& uid, const std::string& refreshToken);
    bool ParseQuery(const httplib::Request& req, httplib::Response& res, QuerySpec* query);
    bool RefuseBodyEarly(const httplib::Request& req, httplib::Response& res);
    size_t BodyLimit(const httplib::Request& req) const;
    bool SignUpAllowed(const std::string& address);

    BackendServerOptions options_;
    std::unique_ptr<GuardedHttpServer> http_;
    std::unique_ptr<SqliteDb> db_;
    std::unique_ptr<DataStore> store_;
    std::unique_ptr<UserStore> users_;
    std::unique_ptr<TokenSigner> signer_;
    std::unique_ptr<ListenerHub> hub_;
    mutable std::mutex mutex_;  // guards the SQLite connection, the tree and the hub's state
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    std::mutex signUpMutex_;
    std::map<std::string, std::deque<int64_t>> signUps_;  // per address: times of the last minute
};

}  // namespace services::backend
