/*
 * Wraps one SQLite connection and its prepared statements so that errors are logged and come back
 * as false. A statement is prepared in its constructor, bound, stepped and then read by column.
 * Binding and stepping do nothing on one that failed to prepare, so a chain of calls can be judged
 * by its final Run.
 */
#include "services/backend/SqliteDb.h"

#include "engine/core/Log.h"

namespace services::backend {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        engine::Log::Error(std::string("[BackendServer] SQL prepare failed: ") + sqlite3_errmsg(db));
        stmt_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so callers may bind temporaries.
    // Parameters count from 1, columns from 0.
    if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    if (stmt_) sqlite3_bind_null(stmt_, index);
    return *this;
}

bool SqliteStatement::Step() {
    // An error sticks until Reset, so a failed statement is not started again by a further Step.
    if (!stmt_ || failed_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        failed_ = true;
        engine::Log::Error(std::string("[BackendServer] SQL step failed: ") + sqlite3_errmsg(db_));
    }
    return false;
}

bool SqliteStatement::Run() {
    while (Step()) {
    }
    return stmt_ && !failed_;
}

// Column reads need a Step that has just returned true. NULL reads as an empty string, so IsNull
// is what tells the two apart.
std::string SqliteStatement::Text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

void SqliteStatement::Reset() {
    if (stmt_) {
        sqlite3_reset(stmt_);
        // sqlite3_reset alone would keep the old bindings.
        sqlite3_clear_bindings(stmt_);
    }
    failed_ = false;
}

SqliteDb::~SqliteDb() { Close(); }

bool SqliteDb::Open(const std::string& path, bool fullSync, std::string* error) {
    Close();
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails; the message must be read before
        // Close releases it.
        if (error) *error = db_ ? sqlite3_errmsg(db_) : "cannot open";
        Close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    Exec("PRAGMA journal_mode=WAL");
    // In WAL mode FULL syncs the log at each commit; NORMAL does not, so a power cut may lose the
    // latest commits.
    Exec(fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    return true;
}

void SqliteDb::Close() {
    // Statements must be destroyed first: sqlite3_close refuses while one is still open.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool SqliteDb::Exec(std::string_view sql) {
    if (!db_) return false;
    char* msg = nullptr;
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        engine::Log::Error(std::string("[BackendServer] SQL failed: ") + (msg ? msg : "?"));
        sqlite3_free(msg);
        return false;
    }
    return true;
}

std::string SqliteDb::lastError() const { return db_ ? sqlite3_errmsg(db_) : "closed"; }

}  // namespace services::backend
