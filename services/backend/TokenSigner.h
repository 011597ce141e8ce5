#pragma once
// Signed id tokens: base64url(JSON {uid, iat, exp}) + "." + base64url(HMAC-SHA256). The secret
// never leaves the server, so a client cannot make or alter a token.
#include <cstdint>
#include <string>

namespace services::backend {

enum class TokenCheck { Ok, Malformed, BadSignature, Expired };

class TokenSigner {
public:
    explicit TokenSigner(std::string secret = {}) : secret_(std::move(secret)) {}
    void set_secret(std::string secret) { secret_ = std::move(secret); }
    std::string Issue(const std::string& uid, int64_t issuedAt, int64_t expiresAt) const;
    TokenCheck Verify(const std::string& token, int64_t now, std::string* uid) const;

private:
    std::string secret_;
};

}  // namespace services::backend
