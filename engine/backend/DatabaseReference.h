#pragma once
// A location in the realtime database: read it (as a Query), write it, make children.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/backend/Query.h"

namespace engine::backend {

class DatabaseReference : public Query {
public:
    DatabaseReference() = default;

    // The last key ("" for the root).
    std::string key() const { return keys_.empty() ? std::string() : keys_.back(); }
    // A child by a relative "/"-separated path; an invalid path gives a reference whose calls fail.
    DatabaseReference Child(const std::string& path) const;
    DatabaseReference Parent() const;
    DatabaseReference Root() const;
    // A new child with a unique, time-ordered key made here (nothing is sent yet).
    DatabaseReference Push() const;

    // Replaces the value (null deletes the node and everything under it). Writes are queued
    // while the backend cannot be reached and sent, in order, when it can.
    void SetValue(nlohmann::json value, TaskCallback<Done> done = nullptr, Deliver deliver = Deliver::MainThread) const;
    void SetRawJsonValue(const std::string& json, TaskCallback<Done> done = nullptr,
                         Deliver deliver = Deliver::MainThread) const;
    void RemoveValue(TaskCallback<Done> done = nullptr, Deliver deliver = Deliver::MainThread) const;

    // Each existing child first (key order), then each new child. Keep the handle.
    [[nodiscard]] ListenerHandle ListenChildAdded(DatabaseListener listener) const;

private:
    friend class Database;
    using Query::Query;
    DatabaseReference(Query q) : Query(std::move(q)) {}
};

}  // namespace engine::backend
