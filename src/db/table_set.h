// The table set of the local database beyond the 28 generated tables (whose descriptors
// GeneratedTables holds, in creation order, as schemaTables()): the tables made with raw SQL,
// the full-text index, the list of every table the local wipe empties, and the two checks that
// run after the wipe. The checks run on the database's worker (inside Database::run).
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::db {

class Session;

// The tables schema creation makes with raw SQL, in creation order. They have no descriptor and
// are reached by SQL text only.
inline constexpr std::array<std::string_view, 11> kRawSqlTableNames = {
    "custom_themes",
    "notification_preferences",
    "notification_occurrences",
    "recap_daily_thought_metrics",
    "recap_cards",
    "ai_memory_entries",
    "ai_skills",
    "ai_turn_checkpoints",
    "ai_turn_journal",
    "ai_turn_operation_receipts",
    "companion_friendship",
};

// The raw-SQL tables the local wipe empties by name. The three turn tables are not among them:
// deleting the chats clears their turn evidence through triggers.
inline constexpr std::array<std::string_view, 8> kWipedRawTableNames = {
    "custom_themes",
    "notification_preferences",
    "notification_occurrences",
    "recap_daily_thought_metrics",
    "recap_cards",
    "ai_memory_entries",
    "ai_skills",
    "companion_friendship",
};

// Every table the local wipe empties and then checks: the 28 generated tables, the eight wiped
// raw-SQL tables and "thoughts_fts", without duplicates, sorted alphabetically.
std::vector<std::string> allTableNames();

// The check that tells a read of a table that does not exist: SQLite reports it only in the
// message (a plain SQLITE_ERROR), so the lower-cased text must contain "no such table".
bool isMissingTableError(const std::exception& error) noexcept;

// The number of rows of `tableName`, read without announcing anything to watchers. A table that
// does not exist counts 0; every other failure propagates. `tableName` must be a plain SQL
// identifier (letters, digits, "_"), else std::invalid_argument: it is written into the SQL.
std::int64_t countRows(Session& session, std::string_view tableName);

// The failure of verifyNoResidualRows: the tables that still hold rows, with their counts.
class ResidualRowsError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// Counts every table of allTableNames() in its order and throws ResidualRowsError
// "Residual local rows remain after wipe: name:count, name:count" naming each non-empty one.
void verifyNoResidualRows(Session& session);

}  // namespace kestrova::db
