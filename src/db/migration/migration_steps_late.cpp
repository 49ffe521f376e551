// The steps from schema 31 on: folders and notes gain their later columns, the chat, media,
// editor, recall, retrieval and calendar-mirror tables arrive, and the last steps repair the
// retrieval hashes (74), move chat citations to sync ids (91) and keep the editor's place as
// text (93).
#include <string>

#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/fts/thoughts_fts.h"
#include "db/migration/migration_step_lists.h"
#include "db/migration/retrieval_content_hash.h"
#include "db/migration/schema_helpers.h"
#include "db/query/session.h"
#include "db/tables/chat_citation_rewrite.h"

namespace kestrova::db::migration_detail {
namespace {

void addDeclared(MigrationContext& c, std::string_view table, std::string_view column) {
    addDeclaredColumnIfMissing(c.session, c.db, table, column);
}
void addRaw(MigrationContext& c, std::string_view table, std::string_view column,
            std::string_view sql) {
    addColumnIfMissing(c.session, table, column, sql);
}
// The table is made as declared now, so it can already hold columns that later steps add. Those
// steps then find them and matter only for files that had the table before the upgrade.
void create(MigrationContext& c, std::string_view table) {
    createDeclaredTableIfMissing(c.session, c.db, table);
}

// Steps 40 and 41: a theme colour column filled from the primary colour.
void addThemeColour(MigrationContext& c, const std::string& column) {
    // Returning here keeps the fill below to the one time the column is new, so a colour chosen
    // later is not overwritten.
    if (columnExists(c.session, "custom_themes", column)) {
        return;
    }
    exec(c, "ALTER TABLE custom_themes ADD COLUMN " + column + " INTEGER NOT NULL DEFAULT 0");
    // The 0 given by the column's default marks a theme as not yet filled. A theme takes its own
    // primary colour, or the fixed number when that is NULL.
    exec(c, "UPDATE custom_themes SET " + column + " = COALESCE(primary_color, 4283991807) WHERE " +
                column + " = 0");
}

void step31(MigrationContext& c) {
    addRaw(c, "rivers", "parent_river_id",
           "ALTER TABLE rivers ADD COLUMN parent_river_id INTEGER REFERENCES rivers(id)");
    // A river that is its own parent would make a walk up the parents endless, so river 4 with
    // parent 4 moves to the top level. Longer loops, such as 4 under 5 under 4, are not looked
    // for.
    exec(c, "UPDATE rivers SET parent_river_id = NULL WHERE parent_river_id = id");
}
void step32(MigrationContext& c) {
    addDeclared(c, "rivers", "pinned_at");
}
// For a file from below version 33 this is where the chat table first appears; the chat steps of
// the early list have already passed it by, so their columns must come with the declaration.
void step33(MigrationContext& c) {
    create(c, "ai_chat_messages");
}
void step34(MigrationContext& c) {
    create(c, "ai_chats");
}
void step35(MigrationContext& c) {
    addDeclared(c, "ai_chats", "archived");
}
void step36(MigrationContext& c) {
    create(c, "thought_editor_scroll_offsets");
}
// Gives queued changes a usable pair of versions. Row version 5 with base -1 becomes 5 and 4; row
// version 0 with base NULL becomes 1 and 0. A base column added just now holds 0, which is valid,
// so it stays 0 even beside row version 5.
void step37(MigrationContext& c) {
    addRaw(c, "sync_outbox", "row_version",
           "ALTER TABLE sync_outbox ADD COLUMN row_version INTEGER NOT NULL DEFAULT 1");
    addRaw(c, "sync_outbox", "base_version",
           "ALTER TABLE sync_outbox ADD COLUMN base_version INTEGER NOT NULL DEFAULT 0");
    addRaw(c, "sync_outbox", "last_writer_device_id",
           "ALTER TABLE sync_outbox ADD COLUMN last_writer_device_id TEXT");
    // Every expression sees the row as it was.
    exec(c,
         "UPDATE sync_outbox SET "
         "row_version = CASE WHEN row_version IS NULL OR row_version < 1 THEN 1 "
         "ELSE row_version END, "
         "base_version = CASE WHEN base_version IS NULL OR base_version < 0 THEN "
         "(CASE WHEN row_version IS NULL OR row_version <= 1 THEN 0 ELSE row_version - 1 END) "
         "ELSE base_version END");
    create(c, "sync_conflict_events");
}
void step38(MigrationContext& c) {
    addDeclared(c, "thoughts", "is_sensitive");
    addDeclared(c, "rivers", "is_sensitive");
    // Only NULL is cleared to 0, so notes and rivers already marked sensitive keep their mark.
    exec(c, "UPDATE thoughts SET is_sensitive = 0 WHERE is_sensitive IS NULL");
    exec(c, "UPDATE rivers SET is_sensitive = 0 WHERE is_sensitive IS NULL");
}
void step39(MigrationContext& c) {
    for (const char* table :
         {"external_calendar_accounts", "external_calendars", "external_events",
          "external_event_attendees", "external_sync_state", "external_event_links"}) {
        create(c, table);
    }
}
void step40(MigrationContext& c) {
    addThemeColour(c, "note_color");
}
void step41(MigrationContext& c) {
    addThemeColour(c, "new_thought_outline_color");
}
void step42(MigrationContext& c) {
    create(c, "media_assets");
}
void step43(MigrationContext& c) {
    if (columnExists(c.session, "custom_themes", "link_color")) {
        return;
    }
    // Unlike steps 40 and 41, the default is itself the colour, so existing themes get it from the
    // ALTER and not from their primary colour.
    exec(c, "ALTER TABLE custom_themes ADD COLUMN link_color INTEGER NOT NULL DEFAULT 4287587316");
    exec(c, "UPDATE custom_themes SET link_color = 4287587316 WHERE link_color = 0");
}
void step44(MigrationContext& c) {
    addRaw(c, "media_assets", "file_extension",
           "ALTER TABLE media_assets ADD COLUMN file_extension TEXT");
}
void step45(MigrationContext& c) {
    create(c, "thought_drafts");
}
void step46(MigrationContext& c) {
    addDeclared(c, "rivers", "show_in_home");
    exec(c, "UPDATE rivers SET show_in_home = 0 WHERE show_in_home IS NULL");
}
void step47(MigrationContext& c) {
    create(c, "thought_editor_history_entries");
    create(c, "thought_editor_history_pointers");
}
void step48(MigrationContext& c) {
    create(c, "recall_history_entries");
}
void step49(MigrationContext& c) {
    addRaw(c, "media_assets", "unavailable_reason",
           "ALTER TABLE media_assets ADD COLUMN unavailable_reason TEXT");
}
void step50(MigrationContext& c) {
    addRaw(c, "media_assets", "display_name",
           "ALTER TABLE media_assets ADD COLUMN display_name TEXT");
}
void step51(MigrationContext& c) {
    create(c, "ai_retrieval_entries");
}
void step52(MigrationContext& c) {
    create(c, "ai_retrieval_embeddings");
}
void step53(MigrationContext& c) {
    create(c, "ai_retrieval_jobs");
}
void step54(MigrationContext& c) {
    addRaw(c, "ai_chats", "pinned_at", "ALTER TABLE ai_chats ADD COLUMN pinned_at INTEGER NULL");
}
void step56(MigrationContext& c) {
    addRaw(c, "thoughts", "reminder_context",
           "ALTER TABLE thoughts ADD COLUMN reminder_context TEXT");
}
// Stands in the list under several numbers (57, 66, 71, 77, 79, 80, 88). An index whose column is
// still missing at one of them gets another try at the next, and at the latest in step 92. From
// version 70 it runs at 71, 77, 79, 80 and 88.
void indexes(MigrationContext& c) {
    createIndexesAvailableNow(c.session);
}
// The column must allow NULL: with foreign keys on, SQLite refuses to add a REFERENCES column with
// any other default. Existing notes start without a link.
void step58(MigrationContext& c) {
    addRaw(c, "thoughts", "insight_id",
           "ALTER TABLE thoughts ADD COLUMN insight_id INTEGER NULL REFERENCES thoughts(id)");
}
void step59(MigrationContext& c) {
    for (const std::string column :
         {"is_insight INTEGER NOT NULL DEFAULT 0", "source_quote TEXT",
          "source_citation_number INTEGER", "source_quick_absorbed INTEGER NOT NULL DEFAULT 0"}) {
        // Each entry is a full definition that begins with the column's name and a space; the part
        // before the first space is what gets tested, so "source_quote TEXT" is looked up as
        // "source_quote".
        const std::string name = column.substr(0, column.find(' '));
        addRaw(c, "thoughts", name, "ALTER TABLE thoughts ADD COLUMN " + column);
    }
    // What these two tables hold is dropped, not copied into the new columns.
    exec(c, "DROP TABLE IF EXISTS insight_sources");
    exec(c, "DROP TABLE IF EXISTS insights");
}
void step60(MigrationContext& c) {
    addRaw(c, "thoughts", "absorbed_at", "ALTER TABLE thoughts ADD COLUMN absorbed_at INTEGER");
}
void step61(MigrationContext& c) {
    addRaw(c, "thoughts", "ingested_at", "ALTER TABLE thoughts ADD COLUMN ingested_at INTEGER");
}
void step62(MigrationContext& c) {
    addRaw(c, "custom_themes", "task_color",
           "ALTER TABLE custom_themes ADD COLUMN task_color INTEGER NOT NULL DEFAULT 4293972602");
}
void step63(MigrationContext& c) {
    rebuildFtsObjects(c.session);
}
void step64(MigrationContext& c) {
    addDeclared(c, "thought_drafts", "remote_last_writer_device_id");
    addDeclared(c, "media_assets", "download_retry_count");
    addDeclared(c, "media_assets", "download_retry_after");
}
void step65(MigrationContext& c) {
    // The trigger is dropped first so that an old version of it does not stay in place when the
    // index objects are made again.
    exec(c, "DROP TRIGGER IF EXISTS thoughts_fts_au");
    createFtsObjects(c.session);
    createRecapTables(c.session);
}
// Vectors stored so far carry no record of their embedding space, and vectors from different
// spaces cannot be compared, so they are discarded along with the queued jobs. The entries
// themselves stay, with `indexed_at` cleared so that they no longer count as indexed.
void step67(MigrationContext& c) {
    addDeclared(c, "ai_retrieval_embeddings", "embedding_space_id");
    exec(c, "DELETE FROM ai_retrieval_embeddings");
    exec(c, "DELETE FROM ai_retrieval_jobs");
    exec(c, "UPDATE ai_retrieval_entries SET indexed_at = NULL");
}
void step69(MigrationContext& c) {
    addDeclared(c, "ai_chats", "is_sensitive");
}
void step70(MigrationContext& c) {
    addDeclared(c, "sync_metadata", "last_sync_seq");
    addDeclared(c, "sync_metadata", "last_verified_at");
}
void step72(MigrationContext& c) {
    addDeclared(c, "media_assets", "remote_object_missing");
}
void step73(MigrationContext& c) {
    for (const char* column :
         {"content_hash", "embedded_content_hash", "embedded_space_id", "chunking_version"}) {
        // The result is true only when the column was really added, so a table made by step 51 in
        // its current form logs nothing here.
        if (addDeclaredColumnIfMissing(c.session, c.db, "ai_retrieval_entries", column)) {
            debugLog(std::string("\u2705 Added ai_retrieval_entries.") + column + " column",
                     "DB_MIGRATE");
        }
    }
    // An empty string stands for a hash not yet known; step 74, which repairs the hashes, relies
    // on the column added here and so has to follow.
    exec(c, "UPDATE ai_retrieval_entries SET content_hash = '' WHERE content_hash IS NULL");
}
void step74(MigrationContext& c) {
    repairRetrievalContentHashes(c.session);
}
// Starts retrieval over with chunks. The old embeddings table is dropped because its replacement
// is made without a test for an existing one, and its vectors are not kept.
void step75(MigrationContext& c) {
    exec(c, "DROP TABLE IF EXISTS ai_retrieval_embeddings");
    createDeclaredTable(c.session, c.db, "ai_retrieval_chunks");
    createDeclaredTable(c.session, c.db, "ai_retrieval_embeddings");
    addDeclared(c, "ai_retrieval_entries", "source_format");
    addDeclared(c, "ai_retrieval_jobs", "chunk_key");
    exec(c, "DELETE FROM ai_retrieval_jobs");
    // The entries stay, but lose the record of how they were chunked and embedded. With
    // `source_updated_at` at 0 their source counts as older than any present-day edit time.
    // `content_hash` is not touched, so the repair done by step 74 holds.
    exec(c,
         "UPDATE ai_retrieval_entries SET chunking_version = NULL, embedded_content_hash = NULL, "
         "embedded_space_id = NULL, source_updated_at = 0");
}
void step76(MigrationContext& c) {
    // A whole vector takes four bytes for each dimension: 384 dimensions need 1536 bytes, and a
    // row with 1530 is deleted. A NULL embedding makes the comparison NULL, so that row stays.
    // Step 75 has just emptied the table for files from below 75, so this matters for a file that
    // stood at version 75.
    exec(c, "DELETE FROM ai_retrieval_embeddings WHERE length(embedding) != dimension * 4");
}
// Needs no test for the table, unlike the chat steps of the early list: this one runs after step
// 33, which makes it.
void step78(MigrationContext& c) {
    addDeclared(c, "ai_chat_messages", "provider_state_json");
}
void step83(MigrationContext& c) {
    createAiMemoryTables(c.session);
}
void step84(MigrationContext& c) {
    createAiTurnTables(c.session);
}
void step85(MigrationContext& c) {
    addDeclared(c, "thoughts", "sensitive_changed_at");
    addDeclared(c, "rivers", "sensitive_changed_at");
    if (tableExists(c.session, "ai_chats")) {
        addDeclared(c, "ai_chats", "sensitive_changed_at");
    }
    addRaw(c, "ai_skills", "is_sensitive",
           "ALTER TABLE ai_skills ADD COLUMN is_sensitive INTEGER NOT NULL DEFAULT 0");
    addRaw(c, "ai_skills", "sensitive_changed_at",
           "ALTER TABLE ai_skills ADD COLUMN sensitive_changed_at INTEGER");
    // Last in the step, so that the columns added above are in place before any trigger can refer
    // to them.
    createSensitiveClockTriggers(c.session);
}
void step87(MigrationContext& c) {
    createCompanionTables(c.session);
}
void step89(MigrationContext& c) {
    if (tableExists(c.session, "ai_turn_checkpoints")) {
        addRaw(c, "ai_turn_checkpoints", "harness_base_json",
               "ALTER TABLE ai_turn_checkpoints ADD COLUMN harness_base_json TEXT");
    }
}
void step91(MigrationContext& c) {
    if (tableExists(c.session, "ai_chat_messages")) {
        const std::int64_t count = rewriteChatCitationsToSyncIds(c.session);
        // Logged before the upgrade commits: if a later step fails, the rewrites counted here are
        // undone although the line has been written.
        debugLog("\u2705 Cited notes by sync id in " + std::to_string(count) + " chat replies",
                 "DB_MIGRATE");
    }
}
void step92(MigrationContext& c) {
    // Dropped first, since an index left under this name would keep its old columns.
    exec(c, "DROP INDEX IF EXISTS idx_thoughts_river_counts");
    // Every index must exist from here on, so a failure here fails the upgrade.
    createIndexes(c.session);
}
void step93(MigrationContext& c) {
    // Where a note was left, as text: a pixel offset cannot be reached in a long note whose lines
    // above it are not laid out yet.
    addDeclared(c, "thought_editor_scroll_offsets", "position");
}

}  // namespace

// The numbers missing here (55, 68, 81, 82, 86, 90) are in the early list; a number in both lists
// would run twice. A new step needs a number above every version already stored in users' files,
// because a file at or past that number skips it, and it belongs after the steps whose tables and
// columns it uses.
void appendLateSteps(std::vector<MigrationStep>& steps) {
    steps.insert(
        steps.end(),
        {
            {31, step31}, {32, step32},  {33, step33},  {34, step34}, {35, step35},  {36, step36},
            {37, step37}, {38, step38},  {39, step39},  {40, step40}, {41, step41},  {42, step42},
            {43, step43}, {44, step44},  {45, step45},  {46, step46}, {47, step47},  {48, step48},
            {49, step49}, {50, step50},  {51, step51},  {52, step52}, {53, step53},  {54, step54},
            {56, step56}, {57, indexes}, {58, step58},  {59, step59}, {60, step60},  {61, step61},
            {62, step62}, {63, step63},  {64, step64},  {65, step65}, {66, indexes}, {67, step67},
            {69, step69}, {70, step70},  {71, indexes}, {72, step72}, {73, step73},  {74, step74},
            {75, step75}, {76, step76},  {77, indexes}, {78, step78}, {79, indexes}, {80, indexes},
            {83, step83}, {84, step84},  {85, step85},  {87, step87}, {88, indexes}, {89, step89},
            {91, step91}, {92, step92},  {93, step93},
        });
}

}  // namespace kestrova::db::migration_detail
