#pragma once
// Who may read and write which database node. The whole policy is the table in AccessRules.cpp.
#include <optional>
#include <string>

#include "services/backend/JsonTree.h"

namespace services::backend {

class AccessRules {
public:
    // `uid` is the verified signed-in user, or nullopt for a caller without a token.
    static bool CanRead(const std::optional<std::string>& uid, const Keys& keys, const JsonTree& tree);
    // `newData` is the normalised value to store (null: delete).
    static bool CanWrite(const std::optional<std::string>& uid, const Keys& keys, const Json& newData,
                         const JsonTree& tree);
};

}  // namespace services::backend
