#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/backend/DataSnapshot.h"

namespace engine::backend {

struct DatabaseError {
    std::string code;     // "permission_denied", "invalid_path", ...
    std::string message;  // readable text
};

// One listener notice: an error (the listener has ended) or a snapshot.
struct DatabaseEvent {
    std::optional<DatabaseError> error;
    DataSnapshot snapshot;
};

using DatabaseListener = std::function<void(const DatabaseEvent&)>;

}  // namespace engine::backend
