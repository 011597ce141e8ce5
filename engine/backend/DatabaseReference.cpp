/*
 * Derives new locations from a reference and starts writes or listeners at them. A bad path does
 * not throw: its error text travels with the reference through Child, Parent and Push, and comes
 * out through the callback when the reference is used. Operations first lock the weak database
 * pointer, so a reference that outlives the database reports a shutdown.
 */
#include "engine/backend/DatabaseReference.h"

#include "engine/backend/DatabasePath.h"
#include "engine/backend/Database.h"

namespace engine::backend {

DatabaseReference DatabaseReference::Child(const std::string& path) const {
    std::string why;
    auto more = DatabasePath::Parse(path, &why);
    std::vector<std::string> keys = keys_;
    std::string error = error_;
    if (!more) {
        // The first error is kept, so later steps do not hide the cause. The keys stay those of
        // the starting reference.
        if (error.empty()) error = "Invalid database path \"" + path + "\": " + why + ".";
    } else {
        keys.insert(keys.end(), more->begin(), more->end());
        // Parse limits only the added part: 20 keys plus 20 more pass it separately but make 40
        // together.
        if (keys.size() > DatabasePath::kMaxDepth && error.empty()) error = "Invalid database path: too deep.";
    }
    return DatabaseReference(db_, std::move(keys), std::move(error));
}

DatabaseReference DatabaseReference::Parent() const {
    std::vector<std::string> keys = keys_;
    // The parent of the root is the root.
    if (!keys.empty()) keys.pop_back();
    return DatabaseReference(db_, std::move(keys), error_);
}

// Starts without an error, even from an invalid reference.
DatabaseReference DatabaseReference::Root() const { return DatabaseReference(db_, {}, {}); }

DatabaseReference DatabaseReference::Push() const {
    auto db = db_.lock();
    if (!db) return *this;
    std::vector<std::string> keys = keys_;
    keys.push_back(db->NextPushKey());
    return DatabaseReference(db_, std::move(keys), error_);
}

void DatabaseReference::SetValue(nlohmann::json value, TaskCallback<Done> done, Deliver deliver) const {
    auto db = db_.lock();
    if (!db) return Complete(done, deliver, TaskResult<Done>::Fail("The backend has shut down."));
    if (!valid()) return Complete(done, deliver, TaskResult<Done>::Fail(error_));
    std::string body;
    try {
        // dump throws on strings that are not valid UTF-8. Serializing here reports that to the
        // caller before anything enters the write queue.
        body = value.dump();
    } catch (const nlohmann::json::exception&) {
        return Complete(done, deliver, TaskResult<Done>::Fail("The value holds text that is not valid UTF-8."));
    }
    db->Write(keys_, std::move(body), std::move(done), deliver);
}

void DatabaseReference::SetRawJsonValue(const std::string& json, TaskCallback<Done> done, Deliver deliver) const {
    // Parsing without exceptions yields a discarded value for bad text. The text "null" is valid
    // and acts like RemoveValue.
    auto value = nlohmann::json::parse(json, nullptr, false);
    if (value.is_discarded()) return Complete(done, deliver, TaskResult<Done>::Fail("Malformed JSON value."));
    SetValue(std::move(value), std::move(done), deliver);
}

void DatabaseReference::RemoveValue(TaskCallback<Done> done, Deliver deliver) const {
    // Null is how a missing node is represented, so removal is an ordinary write and keeps its
    // place in the queue.
    SetValue(nullptr, std::move(done), deliver);
}

ListenerHandle DatabaseReference::ListenChildAdded(DatabaseListener listener) const {
    auto db = db_.lock();
    if (!db || !valid()) {
        DatabaseEvent ev;
        ev.error = DatabaseError{db ? "invalid_path" : "shut_down", db ? error_ : "The backend has shut down."};
        // The listener and event are captured by copy because both locals end with this call. The
        // caller gets an empty handle, as no stream was started.
        MainThread::Post([listener, ev] {
            if (listener) listener(ev);
        });
        return {};
    }
    return db->Listen(ListenRequest{keys_, true, {}, 0}, std::move(listener));
}

}  // namespace engine::backend
