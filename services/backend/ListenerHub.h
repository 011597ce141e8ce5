#pragma once
// Live listeners of the database. Each subscription holds the frames (server-sent events) its
// stream has yet to send; the hub adds frames after every committed write, under the server's
// lock, so no change is missed or sent twice.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/backend/ValueOrder.h"
#include "services/backend/JsonTree.h"

namespace services::backend {

enum class ListenKind { Value, ChildAdded };

struct ListenSpec {
    Keys keys;
    ListenKind kind = ListenKind::Value;
    QuerySpec query;
};

// The body a one-shot read answers and a value listener sends: {"value": v} for a node, or
// {"children": [[key, value], ...]} in query order for a query.
Json SnapshotPayload(const Keys& keys, const QuerySpec& query, const JsonTree& tree);
// JSON text that never throws on odd text (invalid UTF-8 is replaced).
std::string DumpJson(const Json& value);

class Subscription {
public:
    explicit Subscription(ListenSpec spec) : spec_(std::move(spec)) {}
    const ListenSpec& spec() const { return spec_; }

    // Waits up to `timeout` for frames; hands over everything queued.
    void Wait(std::chrono::milliseconds timeout, std::string* frames, bool* closed);
    void Push(std::string frame);
    void Close();

private:
    friend class ListenerHub;
    struct KeyOrder {
        bool operator()(const std::string& a, const std::string& b) const { return engine::backend::KeyLess(a, b); }
    };

    ListenSpec spec_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::string pending_;
    bool closed_ = false;
    // Hub-only state, guarded by the server's lock.
    std::string lastValue_;
    std::set<std::string, KeyOrder> known_;
};

class ListenerHub {
public:
    static constexpr size_t kMaxPendingBytes = 8 * 1024 * 1024;

    std::shared_ptr<Subscription> Add(ListenSpec spec, const JsonTree& tree);
    void Remove(const std::shared_ptr<Subscription>& sub);
    void OnWrite(const Keys& written, const JsonTree& tree);
    void CloseAll();
    size_t size() const;

private:
    void SendValue(Subscription& sub, const JsonTree& tree, const std::string* cached);
    void SendNewChildren(Subscription& sub, const JsonTree& tree);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Subscription>> subs_;
};

}  // namespace services::backend
