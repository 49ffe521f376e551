// RAII owners of SQLite's C handles: a connection (closed with sqlite3_close_v2) and a prepared
// statement (finalized).
#pragma once

#include <sqlite3.h>

#include <memory>

namespace kestrova::db {

struct SqliteConnectionCloser {
    void operator()(sqlite3* handle) const noexcept { sqlite3_close_v2(handle); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteConnectionCloser>;

struct SqliteStatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;

}  // namespace kestrova::db
