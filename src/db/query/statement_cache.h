// Prepared statements kept per SQL text for the life of a connection, so repeated statements
// skip SQLite's parser. Each statement is finished (reset, bindings cleared) before the next one
// is prepared, so evicting the whole cache when it is full never touches one in use.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/query/sqlite_handle.h"

namespace kestrova::db {

class StatementCache {
  public:
    explicit StatementCache(sqlite3* connection, std::size_t capacity = 256)
        : connection_(connection), capacity_(capacity) {}

    // The statement for the first statement of `sql`; throws SqliteException when it does not
    // prepare.
    sqlite3_stmt* prepare(std::string_view sql);
    void clear() noexcept { statements_.clear(); }

  private:
    sqlite3* connection_;
    std::size_t capacity_;
    std::unordered_map<std::string, SqliteStatement> statements_;
};

}  // namespace kestrova::db
