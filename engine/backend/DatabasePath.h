#pragma once
// Database locations: relative paths of "/"-separated keys. Ids built from outside input end
// up in these paths, so every key is checked here before it can reach another node.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::backend {

class DatabasePath {
public:
    static constexpr size_t kMaxKeyBytes = 768;
    static constexpr size_t kMaxDepth = 32;

    // A key is valid when it is non-empty, valid UTF-8, at most kMaxKeyBytes long, is not
    // "." or "..", and holds none of ". # $ [ ] /" nor control characters.
    static bool IsValidKey(std::string_view key, std::string* why = nullptr);

    // Splits a relative path into keys. Leading and trailing "/" are ignored, so "" and "/"
    // are the root. Empty segments ("a//b"), ".." and invalid keys are refused (nullopt).
    static std::optional<std::vector<std::string>> Parse(std::string_view path, std::string* why = nullptr);

    static std::string Join(const std::vector<std::string>& keys);
};

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

}  // namespace engine::backend
