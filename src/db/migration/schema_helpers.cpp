/*
 * Gives upgrade steps schema changes that can be repeated: each addition first looks at the live
 * schema and does nothing when the table or column is there. Definitions come either from the
 * generated table declarations or from SQL text supplied by the caller. The column helpers all
 * rest on columnExists, whose false can also mean that the look-up failed. Separate from these are
 * a retry wrapper for full-text index damage and a final fill of empty timestamps.
 */
#include "db/migration/schema_helpers.h"

#include <exception>
#include <stdexcept>

#include "core/log/debug_log.h"
#include "db/fts/thoughts_fts.h"
#include "db/gen/tables.h"
#include "db/query/session.h"
#include "db/startup/upgrade_failure.h"

namespace kestrova::db {

// The name is compared case-sensitively, although SQLite itself ignores case in table names, so it
// must be spelled as in the schema. Views and indexes do not count.
bool tableExists(Session& session, std::string_view table) noexcept {
    try {
        return !session
                    .select("SELECT name FROM sqlite_master WHERE type='table' AND name = ?",
                            {SqlValue(std::string(table))})
                    .empty();
    } catch (...) {
        debugLog("\u26A0\uFE0F Unable to inspect table " + std::string(table) + ": ", "DB_MIGRATE",
                 std::current_exception());
        return false;
    }
}

bool columnExists(Session& session, std::string_view table, std::string_view column) noexcept {
    try {
        // table_info takes a name, not a bound value; quoting keeps an odd name a name.
        const std::vector<ResultRow> rows =
            session.select("PRAGMA table_info(" + quoteIdentifier(table) + ")");
        for (const ResultRow& row : rows) {
            // This comparison is case-sensitive too: asking for "Title" when the column is "title"
            // answers false, and the ALTER that follows would fail as a duplicate.
            if (row.read<std::string>("name") == column) {
                return true;
            }
        }
        return false;
    } catch (...) {
        debugLog("\u26A0\uFE0F Unable to inspect " + std::string(table) + "." +
                     std::string(column) + ": ",
                 "DB_MIGRATE", std::current_exception());
        return false;
    }
}

const TableInfo& declaredTable(const GeneratedTables& tables, std::string_view table) {
    for (const TableInfo* info : tables.schemaTables()) {
        if (info->sqlName() == table) {
            return *info;
        }
    }
    throw std::out_of_range("No declared table " + std::string(table));
}

bool addDeclaredColumnIfMissing(Session& session, const GeneratedTables& tables,
                                std::string_view table, std::string_view column) {
    // The live table is tested before the declarations, so a column that exists but is no longer
    // declared returns false instead of throwing.
    if (columnExists(session, table, column)) {
        return false;
    }
    const TableInfo& info = declaredTable(tables, table);
    const ColumnInfo* declared = info.columnNamed(column);
    if (declared == nullptr) {
        throw std::out_of_range("No declared column " + std::string(table) + "." +
                                std::string(column));
    }
    // SQLite limits what can be added this way: a NOT NULL column needs a non-null default, and
    // PRIMARY KEY or UNIQUE columns are refused. A declaration that works in CREATE TABLE may
    // therefore fail here.
    session.execute("ALTER TABLE " + quoteIdentifier(table) + " ADD COLUMN " +
                    declared->definition() + ";");
    return true;
}

void createDeclaredTable(Session& session, const GeneratedTables& tables, std::string_view table) {
    session.execute(declaredTable(tables, table).createTableStatement());
}

void createDeclaredTableIfMissing(Session& session, const GeneratedTables& tables,
                                  std::string_view table) {
    if (!tableExists(session, table)) {
        createDeclaredTable(session, tables, table);
    }
}

bool addColumnIfMissing(Session& session, std::string_view table, std::string_view column,
                        std::string_view alterSql) {
    if (columnExists(session, table, column)) {
        return false;
    }
    // The table and column arguments serve only the test; nothing checks that the statement adds
    // that same column.
    session.execute(alterSql);
    return true;
}

void addThoughtColumnIfMissing(Session& session, std::string_view column,
                               std::string_view definition) {
    // Both parts go into the statement unquoted, so they must be valid SQL as they stand. "pinned"
    // with "INTEGER DEFAULT 0" gives "ALTER TABLE thoughts ADD COLUMN pinned INTEGER DEFAULT 0".
    addColumnIfMissing(
        session, "thoughts", column,
        "ALTER TABLE thoughts ADD COLUMN " + std::string(column) + " " + std::string(definition));
}

void addVersionColumns(Session& session, std::string_view table, std::string_view versionColumn,
                       std::string_view deviceColumn, const std::string& deviceId) {
    // Identifiers cannot be bound as parameters, so these names are pasted in unquoted and must be
    // plain SQL names.
    const std::string t(table);
    const std::string v(versionColumn);
    const std::string d(deviceColumn);
    addColumnIfMissing(session, table, versionColumn,
                       "ALTER TABLE " + t + " ADD COLUMN " + v + " INTEGER NOT NULL DEFAULT 1");
    addColumnIfMissing(session, table, deviceColumn,
                       "ALTER TABLE " + t + " ADD COLUMN " + d + " TEXT");
    // Both columns must exist by now, as the statement names them. COALESCE keeps present values:
    // a row with version 3 and no device keeps 3 and gets deviceId. There is no WHERE, so every
    // row is written, even when nothing changes.
    session.runUpdate("UPDATE " + t + " SET " + d + " = COALESCE(" + d + ", ?), " + v +
                          " = COALESCE(" + v + ", 1)",
                      {SqlValue(deviceId)});
}

void addUserSettingsColumnIfMissing(Session& session, const GeneratedTables& tables,
                                    std::string_view column) {
    // Tested here just to log the skip; the helper called below makes the same test again.
    if (columnExists(session, "user_settings", column)) {
        debugLog("\u26A0\uFE0F user_settings." + std::string(column) +
                     " already exists, skipping addColumn",
                 "DB_MIGRATE");
        return;
    }
    addDeclaredColumnIfMissing(session, tables, "user_settings", column);
}

void runWithFtsRecovery(Session& session, const std::function<void(Session&)>& action) {
    try {
        // The action can run twice, so whatever it changes outside the database must bear
        // repeating.
        session.transaction([&](Session& s) { action(s); });
        return;
    } catch (...) {
        const std::exception_ptr first = std::current_exception();
        if (!isFtsDamageError(first)) {
            throw;
        }
        debugLog("\U0001F9E8 Full-text index looks damaged; rebuilding it and retrying: ",
                 "DB_MIGRATE", first);
        // This stands outside the inner try, so an error from the rebuild itself reaches the
        // caller in place of the first one.
        rebuildFtsObjects(session);
        try {
            session.transaction([&](Session& s) { action(s); });
        } catch (...) {
            debugLog("\U0001F9E8 Retry after FTS rebuild failed: ", "DB_MIGRATE",
                     std::current_exception());
            std::rethrow_exception(first);
        }
    }
}

void backfillNullUpdatedAt(Session& session) {
    try {
        // A row whose created_at is also NULL stays NULL here, while commitments below fall back
        // to the current time in Unix seconds. Filled rows no longer match, so running this again
        // leaves them alone.
        session.runUpdate("UPDATE thoughts SET updated_at = created_at WHERE updated_at IS NULL");
        session.runUpdate("UPDATE rivers SET updated_at = created_at WHERE updated_at IS NULL");
        if (tableExists(session, "commitments")) {
            session.runUpdate(
                "UPDATE commitments SET updated_at = COALESCE(created_at, strftime('%s', 'now')) "
                "WHERE updated_at IS NULL");
        }
    } catch (...) {
        debugLog("   \u26A0\uFE0F Error fixing NULL values: ", "DB_MIGRATE",
                 std::current_exception());
        throw;
    }
}

}  // namespace kestrova::db
