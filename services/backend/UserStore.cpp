/*
 * Keeps users, their email credentials, refresh tokens and a persistent secret in SQLite. A user
 * row exists on its own as an anonymous account; a credentials row tied to its uid adds the email
 * and password hash, either together with the user in CreateEmail or later in LinkEmail. Init must
 * run first, as the other methods expect its tables. Emails are matched by exact text, so callers
 * must pass them through NormalizeEmail before storing or looking them up.
 */
#include "services/backend/UserStore.h"

#include <algorithm>
#include <cctype>

namespace services::backend {

std::string NormalizeEmail(std::string_view email) {
    while (!email.empty() && std::isspace(static_cast<unsigned char>(email.front()))) email.remove_prefix(1);
    while (!email.empty() && std::isspace(static_cast<unsigned char>(email.back()))) email.remove_suffix(1);
    std::string out(email);
    // The unsigned char matters here and in the trimming above: the cctype functions are undefined
    // for negative values, which bytes above 0x7F can be.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Only the shape is checked: one @ with something on both sides, so a@b is the shortest that
// passes. Spaces and control characters are refused, while non-ASCII bytes pass because the
// comparison is unsigned.
bool IsPlausibleEmail(std::string_view e) {
    if (e.size() < 3 || e.size() > 254) return false;
    const size_t at = e.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 >= e.size() || e.find('@', at + 1) != std::string_view::npos)
        return false;
    return std::none_of(e.begin(), e.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

bool UserStore::Init() {
    // Can run at each start, as existing tables are left alone. The UNIQUE uid allows one email
    // per user, and the primary key one user per email.
    return db_.Exec(
        "CREATE TABLE IF NOT EXISTS users (uid TEXT PRIMARY KEY, display_name TEXT NOT NULL DEFAULT '',"
        " photo_url TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS credentials (email TEXT PRIMARY KEY, uid TEXT NOT NULL UNIQUE,"
        " hash TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS refresh_tokens (digest TEXT PRIMARY KEY, uid TEXT NOT NULL,"
        " created INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value TEXT NOT NULL);");
}

UserRecord UserStore::CreateAnonymous(int64_t now) {
    UserRecord user;
    // 21 bytes are 168 bits, which split evenly into 28 groups of 6.
    user.uid = Base64UrlEncode(RandomBytes(21));  // 28 key-safe characters
    SqliteStatement(db_.handle(), "INSERT INTO users (uid, created) VALUES (?1, ?2)").Bind(1, user.uid).Bind(2, now).Run();
    return user;
}

std::optional<UserRecord> UserStore::Find(const std::string& uid) {
    // The LEFT JOIN keeps users without a credential in the result; their email column is NULL and
    // comes back as an empty string.
    SqliteStatement q(db_.handle(),
                      "SELECT u.display_name, u.photo_url, c.email FROM users u LEFT JOIN credentials c"
                      " ON c.uid = u.uid WHERE u.uid = ?1");
    q.Bind(1, uid);
    if (!q.Step()) return std::nullopt;
    return UserRecord{uid, q.Text(0), q.Text(1), q.IsNull(2) ? std::string() : q.Text(2)};
}

AccountResult UserStore::CreateEmail(const std::string& email, const std::string& hash, int64_t now,
                                     UserRecord* out) {
    if (FindCredential(email)) return AccountResult::EmailInUse;
    // One transaction covers both inserts, so a refused credential does not leave a stray
    // anonymous user behind. SQLite does not nest BEGIN, so the caller must not have a transaction
    // open.
    if (!db_.Begin()) return AccountResult::NoUser;
    UserRecord user = CreateAnonymous(now);
    const bool ok = SqliteStatement(db_.handle(), "INSERT INTO credentials (email, uid, hash) VALUES (?1, ?2, ?3)")
                        .Bind(1, email)
                        .Bind(2, user.uid)
                        .Bind(3, hash)
                        .Run();
    // The statement above is a temporary and already finalised when Commit runs.
    if (!ok || !db_.Commit()) {
        db_.Rollback();
        return AccountResult::EmailInUse;
    }
    user.email = email;
    if (out) *out = user;
    return AccountResult::Ok;
}

std::optional<std::pair<std::string, std::string>> UserStore::FindCredential(const std::string& email) {
    SqliteStatement q(db_.handle(), "SELECT uid, hash FROM credentials WHERE email = ?1");
    q.Bind(1, email);
    if (!q.Step()) return std::nullopt;
    return std::make_pair(q.Text(0), q.Text(1));
}

// Keeps the uid and with it whatever is stored under it. Linking an email the user already owns
// answers Ok but leaves the stored hash as it was; an email owned by someone else is
// CredentialInUse, and a user who has a different email gets AlreadyLinked.
AccountResult UserStore::LinkEmail(const std::string& uid, const std::string& email, const std::string& hash) {
    if (!Find(uid)) return AccountResult::NoUser;
    if (auto owner = FindCredential(email)) return owner->first == uid ? AccountResult::Ok : AccountResult::CredentialInUse;
    SqliteStatement mine(db_.handle(), "SELECT 1 FROM credentials WHERE uid = ?1");
    mine.Bind(1, uid);
    if (mine.Step()) return AccountResult::AlreadyLinked;
    const bool ok = SqliteStatement(db_.handle(), "INSERT INTO credentials (email, uid, hash) VALUES (?1, ?2, ?3)")
                        .Bind(1, email)
                        .Bind(2, uid)
                        .Bind(3, hash)
                        .Run();
    // The table's keys have the last word if the checks above no longer hold.
    return ok ? AccountResult::Ok : AccountResult::CredentialInUse;
}

bool UserStore::UpdateProfile(const std::string& uid, const std::string& name, const std::string& photo) {
    return SqliteStatement(db_.handle(), "UPDATE users SET display_name = ?2, photo_url = ?3 WHERE uid = ?1")
               .Bind(1, uid)
               .Bind(2, name)
               .Bind(3, photo)
               .Run() &&
           sqlite3_changes(db_.handle()) == 1;
}

std::string UserStore::IssueRefreshToken(const std::string& uid, int64_t now) {
    // Only the digest is stored, so the token cannot be read back from the database; the caller
    // gets it this once.
    const std::string token = Base64UrlEncode(RandomBytes(32));
    SqliteStatement(db_.handle(), "INSERT INTO refresh_tokens (digest, uid, created) VALUES (?1, ?2, ?3)")
        .Bind(1, Sha256Hex(token))
        .Bind(2, uid)
        .Bind(3, now)
        .Run();
    return token;
}

// Looking a token up does not use it up; its row stays until RevokeRefreshToken deletes it.
std::optional<std::string> UserStore::UidForRefreshToken(const std::string& token) {
    SqliteStatement q(db_.handle(), "SELECT uid FROM refresh_tokens WHERE digest = ?1");
    q.Bind(1, Sha256Hex(token));
    if (!q.Step()) return std::nullopt;
    return q.Text(0);
}

void UserStore::RevokeRefreshToken(const std::string& token) {
    SqliteStatement(db_.handle(), "DELETE FROM refresh_tokens WHERE digest = ?1").Bind(1, Sha256Hex(token)).Run();
}

std::string UserStore::LoadOrCreateSecret() {
    SqliteStatement q(db_.handle(), "SELECT value FROM meta WHERE name = 'token_secret'");
    if (q.Step()) {
        // A stored value that does not decode or is shorter than 32 bytes is replaced below.
        // Anything signed with an earlier secret then no longer verifies.
        if (auto s = Base64UrlDecode(q.Text(0)); s && s->size() >= 32) return *s;
    }
    // Stored as base64url because the column is text, but returned as raw bytes, the same form the
    // branch above gives after a restart.
    const std::string secret = RandomBytes(32);
    SqliteStatement(db_.handle(), "INSERT OR REPLACE INTO meta (name, value) VALUES ('token_secret', ?1)")
        .Bind(1, Base64UrlEncode(secret))
        .Run();
    return secret;
}

}  // namespace services::backend
