/*
 * Moves reads, writes and listeners between references and the server. Get posts one job per read
 * to the shared worker, while Write appends to writes_ and lets a single Flush job drain it from
 * the front. Both send through SendAuthorized, which supplies the token. mutex_ guards the write
 * queue, its flag and the stream list, and is released before network calls and callbacks.
 */
#include "engine/backend/Database.h"

#include "engine/backend/Auth.h"
#include "engine/backend/BackendCore.h"
#include "engine/backend/DatabasePath.h"
#include "engine/core/Log.h"

namespace engine::backend {

using nlohmann::json;

Database::Database(std::shared_ptr<BackendCore> core, std::shared_ptr<Auth> auth)
    : core_(std::move(core)), auth_(std::move(auth)) {}

Database::~Database() { Shutdown(); }

// References hold only a weak pointer, so they do not keep the database alive. The object must be
// owned by a shared_ptr, otherwise that pointer is empty.
DatabaseReference Database::RootReference() { return DatabaseReference(Query(weak_from_this(), {}, {})); }

DatabaseReference Database::GetReference(const std::string& path) { return RootReference().Child(path); }

std::string Database::NextPushKey() { return core_->pushIds().Next(); }

size_t Database::pendingWriteCount() const {
    std::lock_guard lock(mutex_);
    // Includes the write being sent, because Flush removes it only after an answer.
    return writes_.size();
}

void Database::Shutdown() {
    std::vector<std::weak_ptr<ListenerStream>> streams;
    std::deque<PendingWrite> writes;
    {
        std::lock_guard lock(mutex_);
        // Both lists are swapped out under the lock and handled after it is released, so stopping
        // a stream or completing a write does not run while mutex_ is held.
        streams.swap(streams_);
        writes.swap(writes_);
    }
    for (auto& w : streams)
        if (auto s = w.lock()) s->Stop();
    for (auto& w : writes) Complete(w.done, w.deliver, TaskResult<Done>::Cancel());
}

HttpAnswer Database::SendAuthorized(const std::string& method, const std::string& target, const std::string& body) {
    std::string token = auth_->AccessToken(false);
    if (token.empty() && auth_->currentUser()) {
        // Signed in but no token yet (the refresh did not get through): sending now would be
        // refused as anonymous, so count it as not reached and let the caller retry.
        HttpAnswer none;
        none.transportError = "no token yet";
        return none;
    }
    HttpAnswer answer = core_->Send(method, target, body, token);
    // One retry only: the second answer stands, even if it is another 401. Other refusals are
    // returned as they came.
    if (answer.status == 401 && answer.errorCode() == "token_expired")
        answer = core_->Send(method, target, body, auth_->AccessToken(true));
    return answer;
}

void Database::Get(const Query& query, TaskCallback<DataSnapshot> done, Deliver deliver) {
    std::string target = PathTarget("/db/", query.keys_);
    char sep = '?';
    if (!query.orderByChild_.empty()) {
        target += "?orderBy=" + UrlEncode(query.orderByChild_);
        sep = '&';
    }
    // Whichever parameter comes first takes "?": ordering by score with a limit of 10 gives
    // "?orderBy=score&limitToLast=10", the limit alone "?limitToLast=10".
    if (query.limitToLast_ > 0) target += sep + std::string("limitToLast=") + std::to_string(query.limitToLast_);
    const std::string key = query.keys_.empty() ? std::string() : query.keys_.back();
    auto run = [this, target, key, done, deliver] {
        const HttpAnswer answer = SendAuthorized("GET", target, {});
        if (!answer.reached()) offline_ = true;
        if (!answer.ok()) return Complete(done, deliver, TaskResult<DataSnapshot>::Fail(answer.errorMessage()));
        offline_ = false;
        const json payload = answer.json();
        if (payload.is_object()) {
            if (auto rows = payload.find("children"); rows != payload.end() && rows->is_array()) {
                std::vector<DataSnapshot> children;
                for (const auto& row : *rows) {
                    // Each row is a [key, value] pair. The type test must precede get_ref, which
                    // throws on a non-string. Bad rows are skipped and the others keep the
                    // server's order.
                    if (row.is_array() && row.size() == 2 && row[0].is_string() &&
                        DatabasePath::IsValidKey(row[0].get_ref<const std::string&>()))
                        children.emplace_back(row[0].get<std::string>(), row[1]);
                }
                return Complete(done, deliver, TaskResult<DataSnapshot>::Ok(DataSnapshot(key, std::move(children))));
            }
            if (auto value = payload.find("value"); value != payload.end())
                return Complete(done, deliver, TaskResult<DataSnapshot>::Ok(DataSnapshot(key, *value)));
        }
        Log::Warning("[Backend] dropped a read answer that is not a snapshot");
        Complete(done, deliver, TaskResult<DataSnapshot>::Fail("The backend sent an unreadable answer."));
    };
    auto cancel = [done, deliver] { Complete(done, deliver, TaskResult<DataSnapshot>::Cancel()); };
    // Post received copies, so cancel is still callable here when the worker has already stopped;
    // either way the caller hears back.
    if (!core_->worker().Post(run, cancel)) cancel();
}

void Database::Write(const std::vector<std::string>& keys, std::string body, TaskCallback<Done> done,
                     Deliver deliver) {
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        writes_.push_back(PendingWrite{keys, std::move(body), std::move(done), deliver});
        // flushQueued_ keeps at most one Flush queued or running, so two writes in a row post one
        // job and the second is picked up by the same loop.
        if (!flushQueued_) post = flushQueued_ = true;
    }
    // A refused post means no Flush will come, so Shutdown cancels the write just queued along
    // with the others.
    if (post && !core_->worker().Post([this] { Flush(); })) Shutdown();
}

void Database::Flush() {
    while (true) {
        PendingWrite write;
        {
            std::lock_guard lock(mutex_);
            if (writes_.empty()) {
                flushQueued_ = false;
                return;
            }
            write = writes_.front();  // stays queued until the server has answered
        }
        const HttpAnswer answer = SendAuthorized("PUT", PathTarget("/db/", write.keys), write.body);
        if (!answer.reached()) {
            if (!offline_.exchange(true))
                Log::Warning("[Backend] backend unreachable; writes are kept and sent when it answers again");
            // flushQueued_ stays true during the wait, so new writes join the queue without
            // starting a second Flush. The unanswered write is still at the front, which preserves
            // the order.
            core_->worker().PostAfter(core_->options().retryInterval, [this] { Flush(); });
            return;
        }
        // exchange returns the previous state, so each change between offline and online is logged
        // once, not once per attempt.
        if (offline_.exchange(false)) Log::Info("[Backend] backend reachable again; sending queued writes");
        {
            std::lock_guard lock(mutex_);
            // Shutdown may have emptied the queue while the request was under way, and pop_front
            // on an empty deque is undefined.
            if (!writes_.empty()) writes_.pop_front();
        }
        if (answer.ok()) {
            Complete(write.done, write.deliver, TaskResult<Done>::Ok({}));
        } else {
            // A refusal is final: the write has already left the queue and is not sent again. Only
            // an unreached server causes a retry.
            Complete(write.done, write.deliver, TaskResult<Done>::Fail(answer.errorMessage()));
        }
    }
}

ListenerHandle Database::Listen(ListenRequest request, DatabaseListener listener) {
    auto stream = std::make_shared<ListenerStream>(core_, auth_, std::move(request), std::move(listener));
    {
        std::lock_guard lock(mutex_);
        // Forget streams that have ended so the list does not grow.
        std::erase_if(streams_, [](const std::weak_ptr<ListenerStream>& w) { return w.expired(); });
        // Registered before Start so that Shutdown can find the stream. The list holds weak
        // pointers and does not keep it alive.
        streams_.push_back(stream);
    }
    stream->Start();
    return ListenerHandle(stream);
}

}  // namespace engine::backend
