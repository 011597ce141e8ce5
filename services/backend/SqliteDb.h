#pragma once
// A thin owner of one SQLite connection with prepared-statement helpers. Not thread-safe: the
// server serialises every use under its own lock.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace services::backend {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& Bind(int index, int64_t value);
    SqliteStatement& BindNull(int index);
    // Steps once: true while a row is available.
    bool Step();
    // Runs to the end; false on error.
    bool Run();
    std::string Text(int column) const;
    int64_t Int(int column) const;
    bool IsNull(int column) const;
    // Makes the statement ready to run again with new bindings.
    void Reset();

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
};

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens (or creates) the file; ":memory:" for a store that lives only as long as the server.
    bool Open(const std::string& path, bool fullSync, std::string* error);
    void Close();
    bool Exec(std::string_view sql);
    sqlite3* handle() const { return db_; }
    std::string lastError() const;

    bool Begin() { return Exec("BEGIN IMMEDIATE"); }
    bool Commit() { return Exec("COMMIT"); }
    void Rollback() { Exec("ROLLBACK"); }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace services::backend
