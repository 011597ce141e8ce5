#pragma once
// Small cryptographic helpers of the backend: random ids, keyed signatures and password hashes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace services::backend {

std::string RandomBytes(size_t count);
std::string Base64UrlEncode(std::string_view bytes);
std::optional<std::string> Base64UrlDecode(std::string_view text);
std::string HmacSha256(std::string_view key, std::string_view data);
std::string Sha256Hex(std::string_view data);
bool ConstantTimeEquals(std::string_view a, std::string_view b);

struct PasswordHashCost {
    uint32_t iterations = 2;
    uint32_t memoryKiB = 19 * 1024;
};
// Argon2id with a random 16-byte salt, in its self-describing encoded form.
std::string HashPassword(std::string_view password, const PasswordHashCost& cost);
bool VerifyPassword(std::string_view password, const std::string& encoded);

}  // namespace services::backend
