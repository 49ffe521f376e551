// The chat-message columns (run first: the table may be older than any of them) and the steps
// up to schema 30, among them the move of the old commitments into the notes (27).
#include <string>

#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/fts/thoughts_fts.h"
#include "db/migration/migration_step_lists.h"
#include "db/migration/schema_helpers.h"
#include "db/query/session.h"
#include "db/tables/sync_metadata.h"

namespace kestrova::db::migration_detail {
namespace {

// No column definition is passed: it comes from the schema declared in `c.db`, so an old file gets
// the column as it is declared now, not as it was at the step's version.
void addDeclared(MigrationContext& c, std::string_view table, std::string_view column) {
    addDeclaredColumnIfMissing(c.session, c.db, table, column);
}

// The test uses `table` and `column`, but the change is whatever `sql` says, so the three must
// name the same column; otherwise one column is tested and another added.
void addRaw(MigrationContext& c, std::string_view table, std::string_view column,
            std::string_view sql) {
    addColumnIfMissing(c.session, table, column, sql);
}

// The table is made only by step 33, which runs after this whole list. For a file at version 20
// the chat steps therefore do nothing, and step 33 later makes the table from the current
// declaration; for a file at version 40 they add the columns that are missing.
bool chatMessagesExist(MigrationContext& c) {
    return tableExists(c.session, "ai_chat_messages");
}

// Runs `sql`; a failure is logged under `message` and the step goes on (the column is usually
// there already).
void execTolerant(MigrationContext& c, std::string_view sql, std::string_view message) {
    try {
        // The transaction of its own lets a failed statement be undone without ending the step's
        // savepoint. Every kind of failure is swallowed here, not only a duplicate column, so use
        // this only where the step can do without the statement.
        c.session.transaction([&](Session& s) { s.execute(sql); });
    } catch (...) {
        debugLog(message, "DB_MIGRATE", std::current_exception());
    }
}

// Shared by steps 10 and 12. Only NULL times are filled, so a second run leaves the first one's
// values alone. A commitment may lack even its creation time and then gets the current time;
// strftime gives text, which the INTEGER column turns into a number.
void fillUpdatedAt(MigrationContext& c) {
    exec(c, "UPDATE thoughts SET updated_at = created_at WHERE updated_at IS NULL");
    exec(c, "UPDATE rivers SET updated_at = created_at WHERE updated_at IS NULL");
    if (tableExists(c.session, "commitments")) {
        exec(c,
             "UPDATE commitments SET updated_at = COALESCE(created_at, strftime('%s', 'now')) "
             "WHERE updated_at IS NULL");
    }
}

void step68(MigrationContext& c) {
    if (chatMessagesExist(c)) {
        // SQLite adds a NOT NULL column only with a default that is not NULL; existing messages
        // get the empty list '[]'.
        addRaw(c, "ai_chat_messages", "attachments_json",
               "ALTER TABLE ai_chat_messages ADD COLUMN attachments_json TEXT NOT NULL "
               "DEFAULT '[]'");
    }
}
void step81(MigrationContext& c) {
    if (chatMessagesExist(c)) {
        // Each column is tested by itself, so a table that has only some of the three gets just
        // the others.
        for (const char* column :
             {"read_token_count", "read_duration_ms", "generated_token_count"}) {
            addDeclared(c, "ai_chat_messages", column);
        }
    }
}
void step82(MigrationContext& c) {
    if (chatMessagesExist(c)) {
        addDeclared(c, "ai_chat_messages", "reasoning_json");
    }
}
void step86(MigrationContext& c) {
    if (chatMessagesExist(c)) {
        addDeclared(c, "ai_chat_messages", "cards_json");
    }
}
void step90(MigrationContext& c) {
    if (chatMessagesExist(c)) {
        addDeclared(c, "ai_chat_messages", "cloud_cost_nanousd");
    }
}
void step4(MigrationContext& c) {
    addDeclared(c, "rivers", "color_value");
}
void step5(MigrationContext& c) {
    createDeclaredTable(c.session, c.db, "user_settings");
}
void step6(MigrationContext& c) {
    addDeclared(c, "thoughts", "archived_at");
}
void step7(MigrationContext& c) {
    if (tableExists(c.session, "commitments")) {
        addRaw(c, "commitments", "completed_at",
               "ALTER TABLE commitments ADD COLUMN completed_at INTEGER");
    }
}
// The drop also clears the way for the create below. A file at version 4 gets the table from step
// 5 and then loses it and gets it again here, all within one upgrade.
void step8(MigrationContext& c) {
    // Settings rows of files this old are discarded: the table had another shape.
    exec(c, "DROP TABLE IF EXISTS user_settings");
    createDeclaredTable(c.session, c.db, "user_settings");
}
void step9(MigrationContext& c) {
    addRaw(c, "thoughts", "updated_at", "ALTER TABLE thoughts ADD COLUMN updated_at INTEGER");
    exec(c, "UPDATE thoughts SET updated_at = created_at WHERE updated_at IS NULL");
    addRaw(c, "thoughts", "sync_id", "ALTER TABLE thoughts ADD COLUMN sync_id TEXT");
    addRaw(c, "thoughts", "deleted",
           "ALTER TABLE thoughts ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0");
    // Rivers are filled here only when the column is new; step 10 fills NULLs left in a column
    // that was already there.
    if (!columnExists(c.session, "rivers", "updated_at")) {
        exec(c, "ALTER TABLE rivers ADD COLUMN updated_at INTEGER");
        exec(c, "UPDATE rivers SET updated_at = created_at WHERE updated_at IS NULL");
    }
    addRaw(c, "rivers", "sync_id", "ALTER TABLE rivers ADD COLUMN sync_id TEXT");
    addRaw(c, "rivers", "deleted",
           "ALTER TABLE rivers ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0");
    if (tableExists(c.session, "commitments")) {
        // Created before updated: the fill of `updated_at` below reads `created_at`, so that
        // column must exist and be filled first. Rows with no recorded creation time get the time
        // of the upgrade in both.
        if (!columnExists(c.session, "commitments", "created_at")) {
            exec(c, "ALTER TABLE commitments ADD COLUMN created_at INTEGER");
            exec(c,
                 "UPDATE commitments SET created_at = strftime('%s', 'now') "
                 "WHERE created_at IS NULL");
        }
        if (!columnExists(c.session, "commitments", "updated_at")) {
            exec(c, "ALTER TABLE commitments ADD COLUMN updated_at INTEGER");
            exec(c,
                 "UPDATE commitments SET updated_at = COALESCE(created_at, "
                 "strftime('%s', 'now')) WHERE updated_at IS NULL");
        }
        addRaw(c, "commitments", "sync_id", "ALTER TABLE commitments ADD COLUMN sync_id TEXT");
        addRaw(c, "commitments", "deleted",
               "ALTER TABLE commitments ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0");
    }
    // The table's rows are not carried over: the sync marks start afresh in the declared form.
    execTolerant(c, "DROP TABLE IF EXISTS sync_metadata",
                 "\u26A0\uFE0F Unable to drop sync_metadata: ");
    createDeclaredTable(c.session, c.db, "sync_metadata");
}
void step55(MigrationContext& c) {
    if (chatMessagesExist(c)) {
        addRaw(c, "ai_chat_messages", "generation_duration_ms",
               "ALTER TABLE ai_chat_messages ADD COLUMN generation_duration_ms INTEGER");
    }
}
void step10(MigrationContext& c) {
    fillUpdatedAt(c);
}
void step11(MigrationContext& c) {
    // Removes commitments whose note is gone. With notes in the table, NOT IN yields NULL for a
    // row whose `thought_id` is NULL, so such a row stays.
    if (tableExists(c.session, "commitments")) {
        exec(c, "DELETE FROM commitments WHERE thought_id NOT IN (SELECT id FROM thoughts)");
    }
    exec(c, "DELETE FROM thoughts WHERE body IS NULL");
}
void step12(MigrationContext& c) {
    fillUpdatedAt(c);
}
// A file from below version 8 already has both columns, because step 8 made the table from the
// current declaration; the ALTER then fails, is logged and changes nothing. A file at version 12
// may really need them.
void step13(MigrationContext& c) {
    execTolerant(c, "ALTER TABLE user_settings ADD COLUMN last_sync_prompt_user_id TEXT",
                 "\u26A0\uFE0F last_sync_prompt_user_id already exists: ");
    execTolerant(c, "ALTER TABLE user_settings ADD COLUMN last_sync_prompt_at INTEGER",
                 "\u26A0\uFE0F last_sync_prompt_at already exists: ");
}
void step14(MigrationContext& c) {
    execTolerant(c, "ALTER TABLE user_settings ADD COLUMN sync_id TEXT",
                 "\u26A0\uFE0F sync_id column already exists on user_settings: ");
    // Depends on nothing but the row's id, so row 1 becomes 'user-settings-1' on whichever device
    // the upgrade runs. An id already set is kept.
    exec(c, "UPDATE user_settings SET sync_id = COALESCE(sync_id, printf('user-settings-%d', id))");
}
void step15(MigrationContext& c) {
    for (const char* column : {"snowfall_background", "snowfall_background_opacity",
                               "midnight_background", "midnight_background_opacity"}) {
        addUserSettingsColumnIfMissing(c.session, c.db, column);
    }
    // Only NULL is filled, so an opacity the user has set, 0 included, stays.
    exec(c,
         "UPDATE user_settings SET snowfall_background_opacity = 0.3 "
         "WHERE snowfall_background_opacity IS NULL");
    exec(c,
         "UPDATE user_settings SET midnight_background_opacity = 0.3 "
         "WHERE midnight_background_opacity IS NULL");
}
// Rebuilds the settings table in its declared form: rename the old one, make the new one, copy,
// drop. One column list serves both INSERT and SELECT, so values line up by name. Each listed
// column must exist in the old table or the copy fails, which is why steps 13 to 15 have to come
// first. A column outside the list takes the new table's default, and its old value is lost.
void step16(MigrationContext& c) {
    static const char* const kColumns =
        "id, sync_id, theme_name, creative_background, creative_background_opacity, "
        "professional_background, professional_background_opacity, ethereal_background, "
        "ethereal_background_opacity, industrial_background, industrial_background_opacity, "
        "snowfall_background, snowfall_background_opacity, midnight_background, "
        "midnight_background_opacity, is_logged_in, user_id, user_email, is_encrypted, "
        "updated_at, last_sync_prompt_user_id, last_sync_prompt_at";
    exec(c, "ALTER TABLE user_settings RENAME TO user_settings_old");
    createDeclaredTable(c.session, c.db, "user_settings");
    exec(c, std::string("INSERT INTO user_settings (") + kColumns + ") SELECT " + kColumns +
                " FROM user_settings_old");
    exec(c, "DROP TABLE user_settings_old");
}
void step17(MigrationContext& c) {
    if (!addDeclaredColumnIfMissing(c.session, c.db, "sync_metadata", "last_upload_at")) {
        debugLog("sync_metadata.last_upload_at already exists", "DB_MIGRATE");
    }
    // The single old mark becomes the upload mark. A row with `last_sync_at` 1000 and no upload
    // time ends with `last_upload_at` 1000 and `last_sync_at` NULL. Clearing before copying would
    // lose the 1000; an upload time already there is not overwritten.
    exec(c,
         "UPDATE sync_metadata SET last_upload_at = last_sync_at "
         "WHERE last_sync_at IS NOT NULL AND last_upload_at IS NULL");
    exec(c, "UPDATE sync_metadata SET last_sync_at = NULL");
}
// The objects must exist before the index can be rebuilt; the rebuild is what brings in notes
// written before the index existed.
void step18(MigrationContext& c) {
    createFtsObjects(c.session);
    rebuildFtsIndex(c.session);
}
void step19(MigrationContext& c) {
    createDeclaredTable(c.session, c.db, "semantic_vectors");
}
void step20(MigrationContext& c) {
    createDeclaredTable(c.session, c.db, "embedding_jobs");
}
// Matters for a file that stood at version 20. One from further back has just had the table made
// by step 20 from the current declaration, and the test finds the column there.
void step21(MigrationContext& c) {
    addDeclared(c, "embedding_jobs", "error_message");
}
void step22(MigrationContext& c) {
    if (tableExists(c.session, "commitments")) {
        addRaw(c, "commitments", "start_date",
               "ALTER TABLE commitments ADD COLUMN start_date INTEGER");
        addRaw(c, "commitments", "end_date", "ALTER TABLE commitments ADD COLUMN end_date INTEGER");
    }
    createDeclaredTableIfMissing(c.session, c.db, "calendar_sync");
}
void step23(MigrationContext& c) {
    addDeclared(c, "thoughts", "pinned_at");
}
void step24(MigrationContext& c) {
    // Read once, before any table is changed, so all the tables are given the same device id.
    const std::string device = deviceId(c.session, c.db);
    // The work includes `thoughts`, where step 18 has put index triggers, so it goes through the
    // wrapper that handles index trouble.
    runWithFtsRecovery(c.session, [&](Session& s) {
        addVersionColumns(s, "thoughts", "version", "last_writer_device_id", device);
        addVersionColumns(s, "rivers", "version", "last_writer_device_id", device);
        if (tableExists(s, "commitments")) {
            addVersionColumns(s, "commitments", "version", "last_writer_device_id", device);
        }
        addVersionColumns(s, "user_settings", "version", "last_writer_device_id", device);
    });
}
void step25(MigrationContext& c) {
    createDeclaredTableIfMissing(c.session, c.db, "thought_activities");
}
void step26(MigrationContext& c) {
    createDeclaredTableIfMissing(c.session, c.db, "sync_outbox");
}

// Replaces the link to a commitment with a link to that commitment's note. Calendar row 7 for
// commitment 3, which belongs to note 12, stays row 7 and now points at note 12. Nothing makes
// `thought_id` unique, so two commitments of one note keep both their rows. The join needs
// `commitments`, so this must run before step 27 drops it.
void rekeyCalendarSyncToNotes(MigrationContext& c) {
    exec(c, R"(CREATE TABLE calendar_sync_new (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  thought_id INTEGER NOT NULL REFERENCES thoughts(id) ON DELETE CASCADE,
  provider TEXT NOT NULL DEFAULT 'google',
  calendar_id TEXT NOT NULL,
  event_id TEXT NOT NULL,
  last_synced_at INTEGER,
  etag TEXT,
  sequence INTEGER NOT NULL DEFAULT 0,
  sync_status TEXT NOT NULL DEFAULT 'synced' CHECK (sync_status IN ('synced', 'pending', 'conflict', 'error')),
  error_message TEXT
))");
    // Rows whose commitment is gone have no note to belong to and are not carried over.
    exec(c,
         "INSERT INTO calendar_sync_new (id, thought_id, provider, calendar_id, event_id, "
         "last_synced_at, etag, sequence, sync_status, error_message) "
         "SELECT cs.id, c.thought_id, cs.provider, cs.calendar_id, cs.event_id, "
         "cs.last_synced_at, cs.etag, cs.sequence, cs.sync_status, cs.error_message "
         "FROM calendar_sync cs JOIN commitments c ON c.id = cs.commitment_id");
    // The old table goes only after the copy, and must go before the rename, since the new one
    // takes its name.
    exec(c, "DROP TABLE calendar_sync");
    exec(c, "ALTER TABLE calendar_sync_new RENAME TO calendar_sync");
}

void step27(MigrationContext& c) {
    // The index is rebuilt at the end of this step. Its triggers, made by step 18 for columns
    // this step only now adds, would otherwise see the fills below and report the index damaged.
    dropFtsObjects(c.session);
    // These are added to tables that already hold rows, so each NOT NULL column carries a default:
    // every existing note starts as 'markdown' and 'open'.
    static const std::pair<const char*, const char*> kColumns[] = {
        {"body_json", "TEXT"},
        {"body_format", "TEXT NOT NULL DEFAULT 'markdown'"},
        {"body_plaintext", "TEXT NOT NULL DEFAULT ''"},
        {"due_date", "INTEGER"},
        {"start_date", "INTEGER"},
        {"end_date", "INTEGER"},
        {"status", "TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'done', 'cancelled'))"},
        {"completed_at", "INTEGER"},
        {"reminder_at", "INTEGER"},
    };
    for (const auto& [name, definition] : kColumns) {
        addThoughtColumnIfMissing(c.session, name, definition);
    }
    // The raw body stands in as plain text. COALESCE is needed because a NULL body would break the
    // column's NOT NULL; rows that already have plain text are left alone.
    exec(c,
         "UPDATE thoughts SET body_plaintext = COALESCE(body, '') "
         "WHERE body_plaintext IS NULL OR body_plaintext = ''");
    const bool commitments = tableExists(c.session, "commitments");
    if (commitments) {
        // The note's first commitment (lowest id) wins. A status outside the three the notes
        // table accepts would fail its CHECK and the whole upgrade with it: it becomes 'open'.
        const std::string first =
            "(SELECT %s FROM commitments c WHERE c.thought_id = thoughts.id ORDER BY c.id "
            "LIMIT 1)";
        // Puts the expression where "%s" stands: pick("c.due_date") gives "(SELECT c.due_date FROM
        // commitments c WHERE ... LIMIT 1)". All picks share the same order, so the values come
        // from one commitment: a note with commitments 2 and 9 takes all of them from 2, and those
        // of 9 go with the table.
        auto pick = [&](const std::string& expression) {
            std::string sql = first;
            sql.replace(sql.find("%s"), 2, expression);
            return sql;
        };
        // Naming a column the table lacks would fail the whole UPDATE. For a missing one the
        // note's column is set to itself, which leaves it unchanged.
        const bool hasCompleted = columnExists(c.session, "commitments", "completed_at");
        const bool hasStart = columnExists(c.session, "commitments", "start_date");
        const bool hasEnd = columnExists(c.session, "commitments", "end_date");
        // The closing EXISTS keeps notes without a commitment out. Their subqueries would give
        // NULL, which would wipe their dates and break the NOT NULL on `status`.
        exec(c, "UPDATE thoughts SET due_date = " + pick("c.due_date") +
                    ", start_date = " + (hasStart ? pick("c.start_date") : "start_date") +
                    ", end_date = " + (hasEnd ? pick("c.end_date") : "end_date") + ", status = " +
                    pick("CASE WHEN c.status IN ('open', 'done', 'cancelled') THEN c.status "
                         "ELSE 'open' END") +
                    ", completed_at = " + (hasCompleted ? pick("c.completed_at") : "completed_at") +
                    " WHERE EXISTS (SELECT 1 FROM commitments c WHERE c.thought_id = thoughts.id)");
        // Only a table still keyed by commitment is converted; one already keyed by note lacks
        // `commitment_id` and stays as it is.
        if (tableExists(c.session, "calendar_sync") &&
            columnExists(c.session, "calendar_sync", "commitment_id")) {
            rekeyCalendarSyncToNotes(c);
        }
        exec(c, "DROP TABLE commitments");
    }
    // Outside the `if`, because the index was dropped above for every file, with or without
    // commitments.
    rebuildFtsObjects(c.session);
}
void step28(MigrationContext& c) {
    addRaw(c, "thoughts", "is_task",
           "ALTER TABLE thoughts ADD COLUMN is_task INTEGER NOT NULL DEFAULT 0");
    // Marks a note as a task when a checkbox with one of the bullets -, * or + stands anywhere in
    // its body: "- [ ] buy milk" counts, "-[ ] buy milk" does not, for lack of the space. Other
    // notes keep the default 0.
    exec(c,
         "UPDATE thoughts SET is_task = 1 WHERE body LIKE '%- [ ]%' OR body LIKE '%- [x]%' OR "
         "body LIKE '%- [X]%' OR body LIKE '%* [ ]%' OR body LIKE '%* [x]%' OR "
         "body LIKE '%* [X]%' OR body LIKE '%+ [ ]%' OR body LIKE '%+ [x]%' OR "
         "body LIKE '%+ [X]%'");
}
void step29(MigrationContext& c) {
    createCustomThemesTable(c.session);
}
void step30(MigrationContext& c) {
    createNotificationTables(c.session);
}

}  // namespace

// The order written here is the order run; the numbers only decide whether a step is due. From
// version 60 just 68, 81, 82, 86 and 90 run from this list, and they run before any of the later
// half. Keep 27 after 7, 18 and 22, whose columns and triggers it deals with.
void appendEarlySteps(std::vector<MigrationStep>& steps) {
    steps.insert(
        steps.end(),
        {
            {68, step68}, {81, step81}, {82, step82}, {86, step86}, {90, step90}, {4, step4},
            {5, step5},   {6, step6},   {7, step7},   {8, step8},   {9, step9},   {55, step55},
            {10, step10}, {11, step11}, {12, step12}, {13, step13}, {14, step14}, {15, step15},
            {16, step16}, {17, step17}, {18, step18}, {19, step19}, {20, step20}, {21, step21},
            {22, step22}, {23, step23}, {24, step24}, {25, step25}, {26, step26}, {27, step27},
            {28, step28}, {29, step29}, {30, step30},
        });
}

}  // namespace kestrova::db::migration_detail
