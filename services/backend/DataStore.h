#pragma once
// The database tree kept in SQLite: every scalar leaf is one row keyed by its path, each write
// replaces the rows of its subtree in one transaction, and the whole tree is loaded at start.
#include <string>

#include "services/backend/JsonTree.h"
#include "services/backend/SqliteDb.h"

namespace services::backend {

class DataStore {
public:
    explicit DataStore(SqliteDb& db) : db_(db) {}
    // Creates the table when missing and loads the tree.
    bool Load(std::string* error);
    const JsonTree& tree() const { return tree_; }
    // Writes a normalised value (null deletes). The tree changes only when the transaction
    // committed.
    bool Set(const Keys& keys, const Json& value);

private:
    bool InsertLeaves(const std::string& path, const Json& value, SqliteStatement& insert);

    SqliteDb& db_;
    JsonTree tree_;
};

}  // namespace services::backend
