#pragma once
// Accounts of the sign-in service: users, their e-mail credentials (passwords only as Argon2id
// hashes) and refresh tokens (kept only as SHA-256 digests).
#include <cstdint>
#include <optional>
#include <string>

#include "services/backend/Crypto.h"
#include "services/backend/SqliteDb.h"

namespace services::backend {

struct UserRecord {
    std::string uid;
    std::string displayName;
    std::string photoUrl;
    std::string email;  // empty for anonymous users
};

enum class AccountResult { Ok, EmailInUse, CredentialInUse, WrongLogin, AlreadyLinked, NoUser };

class UserStore {
public:
    explicit UserStore(SqliteDb& db) : db_(db) {}
    bool Init();

    UserRecord CreateAnonymous(int64_t now);
    std::optional<UserRecord> Find(const std::string& uid);
    // `passwordHash` is made by the caller outside the server's lock (hashing is slow on purpose).
    AccountResult CreateEmail(const std::string& email, const std::string& passwordHash, int64_t now, UserRecord* out);
    // Returns the stored hash for the e-mail, to be checked outside the lock.
    std::optional<std::pair<std::string, std::string>> FindCredential(const std::string& email);  // uid, hash
    AccountResult LinkEmail(const std::string& uid, const std::string& email, const std::string& passwordHash);
    bool UpdateProfile(const std::string& uid, const std::string& displayName, const std::string& photoUrl);

    std::string IssueRefreshToken(const std::string& uid, int64_t now);
    std::optional<std::string> UidForRefreshToken(const std::string& token);
    void RevokeRefreshToken(const std::string& token);

    std::string LoadOrCreateSecret();

private:
    SqliteDb& db_;
};

// E-mail addresses compare without case; stored trimmed and in lower case.
std::string NormalizeEmail(std::string_view email);
bool IsPlausibleEmail(std::string_view email);

}  // namespace services::backend
