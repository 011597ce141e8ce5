#pragma once
// The realtime database client of one backend: references, the ordered write queue (kept while
// offline, flushed when the backend answers again) and live listeners.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/backend/DataSnapshot.h"
#include "engine/backend/DatabaseEvent.h"
#include "engine/backend/DatabaseReference.h"
#include "engine/backend/ListenerStream.h"
#include "engine/backend/Task.h"

namespace engine::backend {

class Auth;
class BackendCore;
struct HttpAnswer;

class Database : public std::enable_shared_from_this<Database> {
public:
    Database(std::shared_ptr<BackendCore> core, std::shared_ptr<Auth> auth);
    ~Database();

    DatabaseReference RootReference();
    DatabaseReference GetReference(const std::string& path);

    // Writes not yet acknowledged by the server.
    size_t pendingWriteCount() const;
    // True after a request could not reach the server, until one does.
    bool offline() const { return offline_; }
    // Stops listeners and cancels queued writes (the backend is going away).
    void Shutdown();

private:
    friend class Query;
    friend class DatabaseReference;
    struct PendingWrite {
        std::vector<std::string> keys;
        std::string body;
        TaskCallback<Done> done;
        Deliver deliver;
    };

    void Get(const Query& query, TaskCallback<DataSnapshot> done, Deliver deliver);
    void Write(const std::vector<std::string>& keys, std::string body, TaskCallback<Done> done, Deliver deliver);
    ListenerHandle Listen(ListenRequest request, DatabaseListener listener);
    void Flush();
    HttpAnswer SendAuthorized(const std::string& method, const std::string& target, const std::string& body);
    std::string NextPushKey();

    std::shared_ptr<BackendCore> core_;
    std::shared_ptr<Auth> auth_;
    mutable std::mutex mutex_;
    std::deque<PendingWrite> writes_;
    bool flushQueued_ = false;
    std::atomic<bool> offline_{false};
    std::vector<std::weak_ptr<ListenerStream>> streams_;
};

}  // namespace engine::backend
