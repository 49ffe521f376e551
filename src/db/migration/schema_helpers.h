// The building blocks of the upgrade steps: existence tests that never throw (a failed test
// answers false and is logged, so a step then tries the ALTER and fails loudly if something is
// really wrong), column and table additions by the current table declarations, the
// bookkeeping columns of synced tables, the full-text-recovery retry, and the closing backfill.
// All run on the database's worker inside the upgrade.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrova::db {

class GeneratedTables;
class Session;
class TableInfo;

bool tableExists(Session& session, std::string_view table) noexcept;
// A missing table has no columns, so the answer is false.
bool columnExists(Session& session, std::string_view table, std::string_view column) noexcept;

// The current descriptor of a generated table; throws std::out_of_range for an unknown name.
const TableInfo& declaredTable(const GeneratedTables& tables, std::string_view table);

// "ALTER TABLE t ADD COLUMN" with the column's definition exactly as declared now, when the
// column is missing. Returns true when it was added.
bool addDeclaredColumnIfMissing(Session& session, const GeneratedTables& tables,
                                std::string_view table, std::string_view column);
// CREATE TABLE IF NOT EXISTS with the current declaration.
void createDeclaredTable(Session& session, const GeneratedTables& tables, std::string_view table);
// The same, only when the table is missing.
void createDeclaredTableIfMissing(Session& session, const GeneratedTables& tables,
                                  std::string_view table);

// Runs `alterSql` when `table` lacks `column`. Returns true when it ran.
bool addColumnIfMissing(Session& session, std::string_view table, std::string_view column,
                        std::string_view alterSql);
void addThoughtColumnIfMissing(Session& session, std::string_view column,
                               std::string_view definition);
// The row version and last-writer columns of a synced table, then every row's empty values
// filled (the writer with `deviceId`, the version with 1).
void addVersionColumns(Session& session, std::string_view table, std::string_view versionColumn,
                       std::string_view deviceColumn, const std::string& deviceId);
void addUserSettingsColumnIfMissing(Session& session, const GeneratedTables& tables,
                                    std::string_view column);

// Runs `action` inside its own savepoint. When it fails with what looks like a damaged full-text
// index (isFtsDamageError), rebuilds the index and runs it once more; a second failure is
// logged and the first error is rethrown. Other errors pass unchanged.
void runWithFtsRecovery(Session& session, const std::function<void(Session&)>& action);

// The closing data fix of every upgrade: empty updated_at of notes and folders (and of the old
// commitments table, when present) takes created_at.
void backfillNullUpdatedAt(Session& session);

}  // namespace kestrova::db
