// The SQL texts of the schema parts that have no generated table: the raw-SQL tables with the
// indexes made alongside them, the triggers that stamp when a row became sensitive, and the
// shared indexes. Every statement creates with IF NOT EXISTS, so creation and the upgrade steps
// can run any group again without changing anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::db {

// The expression every clock trigger stamps: milliseconds since the Unix epoch, in UTC.
inline constexpr std::string_view kEpochMillisecondsSql =
    "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)";

// One table whose rows carry `is_sensitive` and `sensitive_changed_at`, and the column that
// names a row in the trigger's UPDATE.
struct SensitiveClockTable {
    std::string_view table;
    std::string_view keyColumn;
};

// thoughts by id, rivers by id, ai_chats by id, ai_skills by sync_id (the creation order).
const std::vector<SensitiveClockTable>& sensitiveClockTables();

// The single statement that makes `custom_themes`.
const std::string& customThemesTableStatement();
// notification_preferences, notification_occurrences and their two indexes.
const std::vector<std::string>& notificationTableStatements();
// recap_daily_thought_metrics with its four indexes, then recap_cards with its three.
const std::vector<std::string>& recapTableStatements();
// ai_memory_entries and ai_skills, each followed by its two indexes.
const std::vector<std::string>& aiMemoryTableStatements();
// The three turn tables, the recovery index and the two triggers that clear a conversation's
// turn evidence when its chat is tombstoned or deleted (ai_chats must exist first).
const std::vector<std::string>& aiTurnTableStatements();
// companion_friendship.
const std::vector<std::string>& companionTableStatements();
// For each sensitive-clock table in order: its insert trigger, then its update trigger.
const std::vector<std::string>& sensitiveClockTriggerStatements();
// The 33 shared indexes over the generated tables and custom_themes, in creation order.
const std::vector<std::string>& indexStatements();
// The last of them, the notes by their last writer: the upload's first listing finds this
// device's notes in it without reading any note's record. A file made before it had the index
// gets it at open (`createNoteWriterIndex`), at the same schema version.
const std::string& noteWriterIndexStatement();

}  // namespace kestrova::db
