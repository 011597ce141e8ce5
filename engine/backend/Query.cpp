/*
 * Builds queries and hands them to the Database. OrderByChild and LimitToLast return changed
 * copies and record a bad argument in error_ instead of failing at once. GetValue and ListenValue
 * then check that the Database still exists and that error_ is empty before passing the query on.
 */
#include "engine/backend/Query.h"

#include "engine/backend/DatabasePath.h"
#include "engine/backend/Database.h"

namespace engine::backend {

Query Query::OrderByChild(std::string child) const {
    Query q = *this;
    std::string why;
    // The first error is kept, so a later step cannot hide the cause.
    if (!DatabasePath::IsValidKey(child, &why) && q.error_.empty()) q.error_ = "Invalid order child: " + why + ".";
    q.orderByChild_ = std::move(child);
    return q;
}

Query Query::LimitToLast(size_t count) const {
    Query q = *this;
    if ((count == 0 || count > 1000) && q.error_.empty()) q.error_ = "limitToLast must be from 1 to 1000.";
    q.limitToLast_ = count;
    return q;
}

std::string Query::path() const { return DatabasePath::Join(keys_); }

void Query::GetValue(TaskCallback<DataSnapshot> done, Deliver deliver) const {
    auto db = db_.lock();
    if (!db) return Complete(done, deliver, TaskResult<DataSnapshot>::Fail("The backend has shut down."));
    if (!valid()) return Complete(done, deliver, TaskResult<DataSnapshot>::Fail(error_));
    db->Get(*this, std::move(done), deliver);
}

ListenerHandle Query::ListenValue(DatabaseListener listener) const {
    auto db = db_.lock();
    if (!db || !valid()) {
        DatabaseEvent ev;
        ev.error = DatabaseError{db ? "invalid_path" : "shut_down", db ? error_ : "The backend has shut down."};
        // Posted, so the listener does not run inside this call; the empty handle returned cannot
        // cancel it.
        MainThread::Post([listener, ev] {
            if (listener) listener(ev);
        });
        return {};
    }
    return db->Listen(ListenRequest{keys_, false, orderByChild_, limitToLast_}, std::move(listener));
}

}  // namespace engine::backend
