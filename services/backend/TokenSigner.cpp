/*
 * Issues and checks tokens whose payload is readable by anyone but bound to the secret by an HMAC.
 * The HMAC covers the encoded body, so Verify can check the text as received, before it decodes or
 * parses any of it.
 */
#include "services/backend/TokenSigner.h"

#include <nlohmann/json.hpp>

#include "engine/backend/DatabasePath.h"
#include "services/backend/Crypto.h"

namespace services::backend {

std::string TokenSigner::Issue(const std::string& uid, int64_t issuedAt, int64_t expiresAt) const {
    const nlohmann::json payload{{"uid", uid}, {"iat", issuedAt}, {"exp", expiresAt}};
    const std::string body = Base64UrlEncode(payload.dump());
    return body + "." + Base64UrlEncode(HmacSha256(secret_, body));
}

TokenCheck TokenSigner::Verify(const std::string& token, int64_t now, std::string* uid) const {
    if (token.size() > 4096) return TokenCheck::Malformed;
    const size_t dot = token.find('.');
    // Exactly one dot is allowed, and the body before it must not be empty.
    if (dot == std::string::npos || dot == 0 || token.find('.', dot + 1) != std::string::npos)
        return TokenCheck::Malformed;
    const std::string body = token.substr(0, dot);
    const auto signature = Base64UrlDecode(token.substr(dot + 1));
    if (!signature) return TokenCheck::Malformed;
    if (!ConstantTimeEquals(*signature, HmacSha256(secret_, body))) return TokenCheck::BadSignature;
    const auto text = Base64UrlDecode(body);
    if (!text) return TokenCheck::Malformed;
    const auto payload = nlohmann::json::parse(*text, nullptr, false);
    if (!payload.is_object() || !payload.contains("uid") || !payload["uid"].is_string() ||
        !payload.contains("exp") || !payload["exp"].is_number_integer())
        return TokenCheck::Malformed;
    const auto& id = payload["uid"].get_ref<const std::string&>();
    // The uid must also be usable as a database key.
    if (!engine::backend::DatabasePath::IsValidKey(id)) return TokenCheck::Malformed;
    // The expiry moment itself is already too late: exp 100 passes at 99 and fails at 100. Both
    // times must be in the same unit. uid is written only on Ok.
    if (payload["exp"].get<int64_t>() <= now) return TokenCheck::Expired;
    if (uid) *uid = id;
    return TokenCheck::Ok;
}

}  // namespace services::backend
