/*
 * Compiles an SQL text on first use and returns the same statement for that exact text afterwards.
 */
#include "db/query/statement_cache.h"

#include "db/query/errors.h"

namespace kestrova::db {

sqlite3_stmt* StatementCache::prepare(std::string_view sql) {
    std::string key(sql);
    if (const auto it = statements_.find(key); it != statements_.end()) {
        return it->second.get();
    }
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(connection_, key.c_str(), static_cast<int>(key.size()),
                                      SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    SqliteStatement statement(raw);
    if (rc != SQLITE_OK) {
        throw SqliteException::fromHandle(connection_, rc, sql);
    }
    // Blank or comment-only SQL prepares without an error but yields no statement.
    if (!statement) {
        throw SqliteException(SQLITE_MISUSE, "empty statement", key);
    }
    // Clearing finalizes every cached statement, so pointers returned earlier become invalid here.
    if (statements_.size() >= capacity_) {
        statements_.clear();
    }
    return statements_.emplace(std::move(key), std::move(statement)).first->second.get();
}

}  // namespace kestrova::db
