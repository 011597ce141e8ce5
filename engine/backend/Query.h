#pragma once
// A read of the database: a node, or its children ordered by one child value and limited to the
// last N (the highest). One-shot reads complete on the worker and are posted to the main thread;
// listener notices arrive on the main thread.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/backend/DataSnapshot.h"
#include "engine/backend/DatabaseEvent.h"
#include "engine/backend/ListenerStream.h"
#include "engine/backend/Task.h"

namespace engine::backend {

class Database;

class Query {
public:
    Query() = default;

    // Children ordered by the value of `child` (database type order, ties by key).
    Query OrderByChild(std::string child) const;
    // The last `count` children of the order (1 to 1000).
    Query LimitToLast(size_t count) const;

    void GetValue(TaskCallback<DataSnapshot> done, Deliver deliver = Deliver::MainThread) const;
    // Fires with the current state, then on every change at or below. Keep the handle.
    [[nodiscard]] ListenerHandle ListenValue(DatabaseListener listener) const;

    const std::vector<std::string>& keys() const { return keys_; }
    std::string path() const;
    bool valid() const { return error_.empty(); }
    const std::string& pathError() const { return error_; }

protected:
    friend class Database;
    Query(std::weak_ptr<Database> db, std::vector<std::string> keys, std::string error)
        : db_(std::move(db)), keys_(std::move(keys)), error_(std::move(error)) {}

    std::weak_ptr<Database> db_;
    std::vector<std::string> keys_;
    std::string error_;  // set when the path was refused: every call then fails
    std::string orderByChild_;
    size_t limitToLast_ = 0;
};

}  // namespace engine::backend
