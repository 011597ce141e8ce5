/*
 * Keeps a JSON tree in memory in step with its rows in SQLite. Load must run first, since it
 * creates the table and fills the tree; after that Set changes the rows in a transaction and then
 * the tree. Nothing here locks, so callers must serialise access to both.
 */
#include "services/backend/DataStore.h"

#include "engine/backend/DatabasePath.h"
#include "engine/core/Log.h"

namespace services::backend {

bool DataStore::Load(std::string* error) {
    if (!db_.Exec("CREATE TABLE IF NOT EXISTS nodes (path TEXT PRIMARY KEY, value TEXT NOT NULL)")) {
        if (error) *error = db_.lastError();
        return false;
    }
    tree_ = JsonTree();
    SqliteStatement select(db_.handle(), "SELECT path, value FROM nodes");
    int bad = 0;
    while (select.Step()) {
        const auto keys = engine::backend::DatabasePath::Parse(select.Text(0));
        Json value = Json::parse(select.Text(1), nullptr, false);
        // A row must name a place below the root and hold a scalar; others are counted and
        // skipped, so one bad row does not stop the start.
        if (!keys || keys->empty() || value.is_discarded() || value.is_structured()) {
            ++bad;
            continue;
        }
        tree_.Set(*keys, std::move(value));
    }
    if (bad) engine::Log::Warning("[BackendServer] skipped " + std::to_string(bad) + " unreadable stored rows");
    return true;
}

// Recurses down to the leaves: {"a":{"b":1}} at "x" becomes the row "x/a/b" with text "1". Nulls
// and empty objects leave no row.
bool DataStore::InsertLeaves(const std::string& path, const Json& value, SqliteStatement& insert) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (!InsertLeaves(path.empty() ? it.key() : path + "/" + it.key(), it.value(), insert)) return false;
        return true;
    }
    if (value.is_null()) return true;
    insert.Bind(1, path).Bind(2, value.dump());
    const bool ok = insert.Run();
    insert.Reset();
    return ok;
}

bool DataStore::Set(const Keys& keys, const Json& value) {
    const std::string path = engine::backend::DatabasePath::Join(keys);
    if (!db_.Begin()) return false;
    bool ok = true;
    if (!value.is_null()) {
        // A scalar stored at an ancestor is replaced by the object that now holds this value.
        SqliteStatement del(db_.handle(), "DELETE FROM nodes WHERE path = ?1");
        std::string prefix;
        // For a/b/c this deletes the rows "a" and "a/b"; the full path is left to the subtree
        // delete below.
        for (size_t i = 0; ok && i + 1 < keys.size(); ++i) {
            prefix += (i ? "/" : "") + keys[i];
            del.Bind(1, prefix);
            ok = del.Run();
            del.Reset();
        }
    }
    if (ok) {
        if (path.empty()) {
            ok = db_.Exec("DELETE FROM nodes");
        } else {
            // Every path under "p/" sorts in ["p/", "p0"): '0' follows '/' in byte order.
            SqliteStatement del(db_.handle(), "DELETE FROM nodes WHERE path = ?1 OR (path >= ?2 AND path < ?3)");
            // For "a/b" this takes "a/b" and "a/b/c" but spares "a/bc", which sorts after "a/b0".
            del.Bind(1, path).Bind(2, path + "/").Bind(3, path + "0");
            ok = del.Run();
        }
    }
    if (ok) {
        SqliteStatement insert(db_.handle(), "INSERT INTO nodes (path, value) VALUES (?1, ?2)");
        ok = InsertLeaves(path, value, insert);
    }
    if (!ok || !db_.Commit()) {
        // The error text is read before Rollback, which runs on the same connection and could
        // replace it.
        engine::Log::Error("[BackendServer] write failed, rolled back: " + db_.lastError());
        db_.Rollback();
        return false;
    }
    tree_.Set(keys, value);
    return true;
}

}  // namespace services::backend
