#pragma once
// One live listener: a worker thread holding a server-sent-event stream open, reconnecting
// after drops, and posting each notice to the main thread. Repeated notices after a reconnect
// (the same value, a child already seen) are not passed on.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/DatabaseEvent.h"

namespace httplib {
class Client;
}

namespace engine::backend {

class Auth;
class BackendCore;

struct ListenRequest {
    std::vector<std::string> keys;
    bool childAdded = false;
    std::string orderByChild;
    size_t limitToLast = 0;
};

class ListenerStream {
public:
    ListenerStream(std::shared_ptr<BackendCore> core, std::shared_ptr<Auth> auth, ListenRequest request,
                   DatabaseListener listener);
    ~ListenerStream();
    void Start();
    // Stops delivering at once (even notices already posted) and ends the thread.
    void Stop();
    bool active() const { return *active_; }

    // Feeds raw stream text; exposed for tests of the frame parser. Returns false when the
    // stream must be dropped.
    bool Feed(const char* data, size_t size);

private:
    void Run();
    void HandleFrame(const std::string& event, const std::string& data);
    void Post(DatabaseEvent event);
    void PostError(std::string code, std::string message);
    bool WaitRetry();

    std::shared_ptr<BackendCore> core_;
    std::shared_ptr<Auth> auth_;
    ListenRequest request_;
    std::shared_ptr<DatabaseListener> listener_;
    std::shared_ptr<std::atomic<bool>> active_ = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool> stopping_{false};
    bool ended_ = false;  // the server cancelled the listener: no reconnect
    std::mutex mutex_;
    std::condition_variable cv_;
    httplib::Client* client_ = nullptr;
    std::thread thread_;
    // Stream state, listener thread only.
    std::string buffer_;
    std::string lastValue_;
    bool sentValue_ = false;
    std::set<std::string> seenChildren_;
};

// Keeps a listener alive; destroying or calling Remove() ends it.
class ListenerHandle {
public:
    ListenerHandle() = default;
    explicit ListenerHandle(std::shared_ptr<ListenerStream> stream) : stream_(std::move(stream)) {}
    ~ListenerHandle() { Remove(); }
    ListenerHandle(ListenerHandle&&) noexcept = default;
    ListenerHandle& operator=(ListenerHandle&& other) noexcept {
        if (this != &other) {
            Remove();
            stream_ = std::move(other.stream_);
        }
        return *this;
    }
    ListenerHandle(const ListenerHandle&) = delete;
    ListenerHandle& operator=(const ListenerHandle&) = delete;

    void Remove() {
        if (stream_) stream_->Stop();
        stream_.reset();
    }
    bool active() const { return stream_ && stream_->active(); }

private:
    std::shared_ptr<ListenerStream> stream_;
};

}  // namespace engine::backend
