/*
 * Keeps typed settings in an SQLite table mirrored by an in-memory map, with one mutex around
 * both. The first read or write opens the default path, unless Open or OpenInMemory has already
 * chosen the storage. Reads are answered from the map; changes go to the file first and reach the
 * map only if that succeeded. When the file can't be opened, the map serves alone and changes
 * still report success. Helpers ending in Locked, as well as Ready and Persist, expect the caller
 * to hold the mutex.
 */
#include "engine/core/PlayerPrefs.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

#include "engine/core/Log.h"

namespace engine {

namespace {

using Value = std::variant<int, float, std::string>;
// These numbers are stored in the kind column and must match the order of types in Value, since
// Persist writes the variant's index. Reordering either would misread existing files.
enum Kind { kInt = 0, kFloat = 1, kString = 2 };

struct Store {
    std::mutex mutex;
    sqlite3* db = nullptr;
    bool opened = false;  // Open attempted (file or memory)
    std::string path;
    // Not reset by CloseLocked, so the setting carries over to the next file opened.
    int busy_timeout_ms = 5000;
    // The whole table is mirrored in memory: reads never touch the disk, and when the file
    // cannot be opened the map alone keeps the game running.
    std::map<std::string, Value, std::less<>> values;
};

Store& S() {
    static Store store;
    return store;
}

std::string DefaultPath() {
    // The first variable that is set and not empty wins; an empty one counts as unset.
    if (const char* p = std::getenv("CARGAME_PREFS"); p && *p) return p;
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::filesystem::path(h) / ".local" / "share";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return (base / "cargame" / "prefs.sqlite").string();
}

bool Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        Log::Error(std::string("[PlayerPrefs] ") + (err ? err : "sqlite error"));
        // SQLite allocated the message, so it must be released with its own function, which
        // accepts null.
        sqlite3_free(err);
        return false;
    }
    return true;
}

void CloseLocked(Store& s) {
    if (s.db) sqlite3_close(s.db);
    s.db = nullptr;
    s.values.clear();
    // Clearing this makes the next read or write open the default path again.
    s.opened = false;
    s.path.clear();
}

bool OpenLocked(Store& s, const std::string& path) {
    CloseLocked(s);
    // Set before the attempt, so a failed open isn't tried again on each access; the store stays
    // in memory until it is closed or opened anew.
    s.opened = true;
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // The error code overload doesn't throw; a folder that couldn't be made shows up as a failed
    // open below.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Another process on the same file holds it only for one short write: wait for it.
    if (rc == SQLITE_OK) sqlite3_busy_timeout(db, s.busy_timeout_ms);
    if (rc != SQLITE_OK ||
        !Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                  "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);")) {
        Log::Error("[PlayerPrefs] cannot open storage file \"" + path + "\": " +
                   (db ? sqlite3_errmsg(db) : "out of memory") + "; keeping settings in memory only");
        // SQLite usually hands back a handle even when opening fails, and it has to be closed all
        // the same.
        if (db) sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
    // Texts are read with their length, so a NUL inside one survives.
    auto text = [st](int column) {
        // The text is fetched before its length, because fetching may convert the value and the
        // byte count must describe the converted form.
        auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, column))) : std::string();
    };
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string key = text(0);
        // A kind other than 0 or 1 is read as text.
        switch (sqlite3_column_int(st, 1)) {
            case kInt: s.values[key] = sqlite3_column_int(st, 2); break;
            case kFloat: s.values[key] = static_cast<float>(sqlite3_column_double(st, 2)); break;
            default: s.values[key] = text(2);
        }
    }
    sqlite3_finalize(st);
    s.db = db;
    s.path = path;
    return true;
}

Store& Ready() {
    auto& s = S();
    if (!s.opened) OpenLocked(s, DefaultPath());
    return s;
}

void WriteFailed(Store& s, std::string_view key) {
    Log::Error("[PlayerPrefs] write of \"" + std::string(key) + "\" failed: " + sqlite3_errmsg(s.db) +
               "; the stored value is unchanged");
}

// True when the file took the change (or there is no file: memory-only storage).
bool Persist(Store& s, std::string_view key, const Value* value) {
    if (!s.db) return true;
    sqlite3_stmt* st = nullptr;
    // A null value means delete. As key is the primary key, the insert replaces an existing row
    // even when the type changes, and deleting an absent key still succeeds.
    const char* sql = value ? "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)"
                            : "DELETE FROM prefs WHERE key = ?1";
    if (sqlite3_prepare_v2(s.db, sql, -1, &st, nullptr) != SQLITE_OK) {
        WriteFailed(s, key);
        return false;
    }
    // SQLITE_TRANSIENT has SQLite take its own copy. The explicit length matters because a
    // string_view need not end in a NUL.
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (value) {
        sqlite3_bind_int(st, 2, static_cast<int>(value->index()));
        if (auto* i = std::get_if<int>(value)) sqlite3_bind_int(st, 3, *i);
        else if (auto* f = std::get_if<float>(value)) sqlite3_bind_double(st, 3, *f);
        else {
            auto& t = std::get<std::string>(*value);
            sqlite3_bind_text(st, 3, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
    }
    // One statement outside an explicit transaction is its own transaction in SQLite.
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    // Reported before finalize, while the connection's last error is still the one from this step.
    if (!ok) WriteFailed(s, key);
    sqlite3_finalize(st);
    return ok;
}

bool Set(std::string_view key, Value v) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Ready();
    // Memory follows the file only once the file has the value.
    if (!Persist(s, key, &v)) return false;
    s.values.insert_or_assign(std::string(key), std::move(v));
    return true;
}

template <class T>
std::optional<T> Get(std::string_view key) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Ready();
    auto it = s.values.find(key);
    if (it == s.values.end()) return std::nullopt;
    // Types are not converted: after SetInt("a", 3), GetFloat("a") returns its default although
    // HasKey("a") is true.
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
}

}  // namespace

bool PlayerPrefs::SetInt(std::string_view key, int value) { return Set(key, value); }
int PlayerPrefs::GetInt(std::string_view key, int def) { return Get<int>(key).value_or(def); }
bool PlayerPrefs::SetFloat(std::string_view key, float value) { return Set(key, value); }
float PlayerPrefs::GetFloat(std::string_view key, float def) { return Get<float>(key).value_or(def); }
// The explicit std::string is needed, as a string_view does not convert to Value by itself.
bool PlayerPrefs::SetString(std::string_view key, std::string_view value) { return Set(key, std::string(value)); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view def) {
    return Get<std::string>(key).value_or(std::string(def));
}

bool PlayerPrefs::HasKey(std::string_view key) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Ready();
    return s.values.find(key) != s.values.end();
}

bool PlayerPrefs::DeleteKey(std::string_view key) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Ready();
    // The file goes first, so a failed delete leaves the key readable and matches what is still
    // stored.
    if (!Persist(s, key, nullptr)) return false;
    if (auto it = s.values.find(key); it != s.values.end()) s.values.erase(it);
    return true;
}

bool PlayerPrefs::DeleteAll() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Ready();
    if (s.db && !Exec(s.db, "DELETE FROM prefs;")) return false;
    s.values.clear();
    return true;
}

bool PlayerPrefs::Open(const std::string& path) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return OpenLocked(s, path);
}

void PlayerPrefs::OpenInMemory() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    CloseLocked(s);
    // Marked as opened without a database, so Ready won't go to the default path and Persist
    // accepts each change at once.
    s.opened = true;
}

void PlayerPrefs::Close() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    CloseLocked(s);
}

std::string PlayerPrefs::path() {
    std::lock_guard lock(S().mutex);
    return S().path;
}

bool PlayerPrefs::inMemory() {
    std::lock_guard lock(S().mutex);
    // Doesn't open the store, so it is also true before first use and after Close.
    return S().db == nullptr;
}

void PlayerPrefs::SetBusyTimeoutMs(int ms) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // A negative time counts as 0. The value applies at once to an open connection and is kept for
    // later ones.
    s.busy_timeout_ms = ms < 0 ? 0 : ms;
    if (s.db) sqlite3_busy_timeout(s.db, s.busy_timeout_ms);
}

}  // namespace engine
