/*
 * Turns database writes into server-sent event frames and queues them for each listener. Add
 * queues the starting state and registers the subscription; after a write, OnWrite picks the
 * listeners whose path lies above or below the written one and pushes what changed for them; the
 * stream's thread collects the frames through Wait. The hub's mutex guards the list and each
 * subscription's mutex its queue, while lastValue_ and known_ have no lock here and depend on the
 * caller's.
 */
#include "services/backend/ListenerHub.h"

#include <algorithm>
#include <map>

#include "engine/backend/DatabasePath.h"
#include "engine/core/Log.h"

namespace services::backend {

std::string DumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json SnapshotPayload(const Keys& keys, const QuerySpec& query, const JsonTree& tree) {
    const Json* node = tree.Find(keys);
    // A limit without orderByChild is ignored, since only the order makes a query active. A
    // missing node gives a null value here, but an empty children list for a query.
    if (!query.active()) return Json{{"value", node ? *node : Json(nullptr)}};
    Json rows = Json::array();
    // Rows go into an array because a JSON object would sort them by key and lose the query order.
    for (const auto& [key, value] : RunQuery(node, query)) rows.push_back(Json::array({key, *value}));
    return Json{{"children", std::move(rows)}};
}

namespace {
// The blank line ends the event. The data must stay on one line, which holds for DumpJson: it adds
// no line breaks and escapes those inside strings.
std::string Frame(const char* event, const std::string& data) {
    return std::string("event: ") + event + "\ndata: " + data + "\n\n";
}

bool IsPrefix(const Keys& a, const Keys& b) {
    return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}
}  // namespace

void Subscription::Wait(std::chrono::milliseconds timeout, std::string* frames, bool* closed) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, timeout, [&] { return !pending_.empty() || closed_; });
    // Frames queued before a close are still handed over along with closed, so the last cancel
    // frame gets out. Old content of the caller's string is discarded, and a timeout leaves it
    // empty.
    frames->swap(pending_);
    pending_.clear();
    *closed = closed_;
}

void Subscription::Push(std::string frame) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        if (pending_.size() + frame.size() > ListenerHub::kMaxPendingBytes) {
            // A reader this far behind would hold the server's memory: end its stream instead.
            engine::Log::Warning("[BackendServer] listener too slow, stream closed: " +
                                 engine::backend::DatabasePath::Join(spec_.keys));
            pending_ += Frame("cancel", R"({"error":"overflow","message":"Listener fell too far behind."})");
            closed_ = true;
        } else {
            pending_ += frame;
        }
    }
    cv_.notify_all();
}

void Subscription::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    cv_.notify_all();
}

// The caller must keep writes out for the whole call: one landing between the snapshot and
// push_back would reach neither the first frame nor OnWrite.
std::shared_ptr<Subscription> ListenerHub::Add(ListenSpec spec, const JsonTree& tree) {
    auto sub = std::make_shared<Subscription>(std::move(spec));
    if (sub->spec().kind == ListenKind::Value) {
        SendValue(*sub, tree, nullptr);
    } else {
        SendNewChildren(*sub, tree);
    }
    std::lock_guard lock(mutex_);
    subs_.push_back(sub);
    return sub;
}

void ListenerHub::Remove(const std::shared_ptr<Subscription>& sub) {
    std::lock_guard lock(mutex_);
    subs_.erase(std::remove(subs_.begin(), subs_.end(), sub), subs_.end());
}

size_t ListenerHub::size() const {
    std::lock_guard lock(mutex_);
    return subs_.size();
}

void ListenerHub::CloseAll() {
    std::lock_guard lock(mutex_);
    for (auto& s : subs_) s->Close();
}

void ListenerHub::SendValue(Subscription& sub, const JsonTree& tree, const std::string* cached) {
    std::string text = cached ? *cached : DumpJson(SnapshotPayload(sub.spec().keys, sub.spec().query, tree));
    // The payload is a JSON object and never empty text, so an empty lastValue_ means nothing was
    // sent yet. A write to a row outside a query's limit ends here when the text stays the same.
    if (!sub.lastValue_.empty() && text == sub.lastValue_) return;  // nothing changed for this listener
    sub.Push(Frame("value", text));
    sub.lastValue_ = std::move(text);
}

void ListenerHub::SendNewChildren(Subscription& sub, const JsonTree& tree) {
    const Json* node = tree.Find(sub.spec().keys);
    std::set<std::string, Subscription::KeyOrder> now;
    if (node && node->is_object())
        for (auto it = node->begin(); it != node->end(); ++it) now.insert(it.key());
    for (const auto& key : now) {
        if (sub.known_.count(key)) continue;
        sub.Push(Frame("child_added", DumpJson(Json{{"key", key}, {"value", (*node)[key]}})));
    }
    // Replacing the set also forgets children that are gone, so one that comes back is announced
    // again.
    sub.known_ = std::move(now);
}

// Must run after the tree has changed, as it reads the new state from it.
void ListenerHub::OnWrite(const Keys& written, const JsonTree& tree) {
    std::vector<std::shared_ptr<Subscription>> subs;
    {
        std::lock_guard lock(mutex_);
        // Works on a copy, so the hub's mutex is free during the pushes; the shared pointers keep
        // a subscription alive if it is removed meanwhile.
        subs = subs_;
    }
    // Many listeners often share one node or query (a board's top rows): build each answer once.
    std::map<std::string, std::string> cache;
    for (auto& sp : subs) {
        Subscription& sub = *sp;
        const Keys& at = sub.spec().keys;
        // For a listener at rooms/r1, a write to rooms/r1/name is below, one to rooms is above,
        // one to rooms/r2 is neither, and one to rooms/r1 is both.
        const bool below = IsPrefix(at, written), above = IsPrefix(written, at);
        if (!below && !above) continue;
        if (sub.spec().kind == ListenKind::Value) {
            std::string id = engine::backend::DatabasePath::Join(at) + "?" + sub.spec().query.orderByChild + "&" +
                             std::to_string(sub.spec().query.limitToLast);
            auto it = cache.find(id);
            if (it == cache.end())
                it = cache.emplace(id, DumpJson(SnapshotPayload(at, sub.spec().query, tree))).first;
            SendValue(sub, tree, &it->second);
        } else if (written.size() > at.size()) {
            // A write under one child: only that child can be new (or gone).
            const std::string& key = written[at.size()];
            Keys childKeys = at;
            childKeys.push_back(key);
            const Json* child = tree.Find(childKeys);
            if (!child) {
                sub.known_.erase(key);
            } else if (!sub.known_.count(key)) {
                sub.known_.insert(key);
                sub.Push(Frame("child_added", DumpJson(Json{{"key", key}, {"value", *child}})));
            }
        } else {
            SendNewChildren(sub, tree);
        }
    }
}

}  // namespace services::backend
