// What a new database holds after schema creation, that creation can run again, that it copes
// without FTS5, and the constraints and triggers of the raw-SQL tables.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "db/creation/schema_creation.h"
#include "db/creation/schema_fixture.h"
#include "db/gen/tables.h"
#include "db/query/errors.h"
#include "db/table_set.h"

namespace kestrova::db {
namespace {

using test_support::SchemaDatabase;

std::set<std::string> setOf(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

// Tables a user (not SQLite or FTS5) made: no sqlite_ internals, no FTS5 shadow tables.
constexpr const char* kUserTablesSql =
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE "
    "'\\' "
    "AND name NOT LIKE 'thoughts\\_fts\\_%' ESCAPE '\\'";
// No name filter is needed here: neither SQLite nor FTS5 adds triggers of its own to the catalog.
constexpr const char* kTriggersSql = "SELECT name FROM sqlite_master WHERE type = 'trigger'";
// SQLite names the indexes it builds for UNIQUE and PRIMARY KEY constraints sqlite_autoindex_ plus
// the table, so leaving those out keeps the ones created by name.
constexpr const char* kNamedIndexesSql =
    "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex_%'";

// The three thoughts_fts entries depend on FTS5, so the test that runs without it erases them from
// a copy. A trigger added to the schema has to be added here and to the count asserted in the
// first test.
const std::set<std::string> kExpectedTriggers = {
    "thought_drafts_keep_base",
    "thought_drafts_keep_base_delete",
    "thoughts_sensitive_clock_ai",
    "thoughts_sensitive_clock_au",
    "rivers_sensitive_clock_ai",
    "rivers_sensitive_clock_au",
    "ai_chats_sensitive_clock_ai",
    "ai_chats_sensitive_clock_au",
    "ai_skills_sensitive_clock_ai",
    "ai_skills_sensitive_clock_au",
    "thoughts_fts_ai",
    "thoughts_fts_ad",
    "thoughts_fts_au",
    "ai_chat_tombstone_clears_turn_evidence",
    "ai_chat_delete_clears_turn_evidence",
};

// The same set is expected with and without FTS5, since none of these indexes belongs to the
// full-text table.
const std::set<std::string> kExpectedIndexes = {
    "idx_thoughts_home_list",
    "idx_thoughts_home_recent",
    "idx_thoughts_sync_id",
    "idx_thoughts_river_counts",
    "idx_thoughts_title_lower",
    "idx_rivers_sync_id",
    "idx_ai_chats_sync_id",
    "idx_ai_chat_messages_sync_id",
    "idx_thought_activities_sync_id",
    "idx_media_assets_sync_id",
    "idx_custom_themes_sync_id",
    "idx_thought_activities_lookup",
    "idx_rivers_home_tree",
    "idx_rivers_sensitive",
    "idx_thoughts_sync_updated",
    "idx_rivers_sync_updated",
    "idx_ai_chats_sync_updated",
    "idx_ai_chat_messages_sync_updated",
    "idx_ai_chat_messages_search_recent",
    "idx_ai_chat_messages_conversation",
    "idx_thought_activities_sync_updated",
    "idx_media_assets_sync_updated",
    "idx_media_assets_sync_candidates",
    "idx_media_assets_download_candidates",
    "idx_ai_retrieval_chunks_entry",
    "idx_ai_retrieval_jobs_chunk",
    "idx_ai_retrieval_jobs_next",
    "idx_ai_retrieval_jobs_entry",
    "idx_semantic_vectors_sync_updated",
    "idx_user_settings_sync_updated",
    "idx_custom_themes_sync_updated",
    "idx_sync_outbox_next_attempt",
    "idx_thoughts_last_writer",
    "idx_notification_occurrence_unique",
    "idx_notification_occurrences_updated",
    "idx_recap_daily_metric_unique",
    "idx_recap_daily_metric_updated",
    "idx_recap_daily_metric_day",
    "idx_recap_daily_metric_thought",
    "idx_recap_cards_period_start",
    "idx_recap_cards_updated",
    "idx_recap_cards_viewed",
    "idx_ai_memory_entries_updated",
    "idx_ai_memory_entries_target",
    "idx_ai_skills_name",
    "idx_ai_skills_updated",
    "idx_ai_turn_checkpoints_recovery",
};

// Merges the schema's own two name lists. A name present in both would collapse into one entry
// here, which the fixed total in the first test would show.
std::set<std::string> expectedTables(bool withFts) {
    std::set<std::string> tables(kSchemaTableNames.begin(), kSchemaTableNames.end());
    tables.insert(kRawSqlTableNames.begin(), kRawSqlTableNames.end());
    if (withFts) {
        tables.insert("thoughts_fts");
    }
    return tables;
}

TEST(SchemaCreation, NewAppDatabaseFileHoldsTheWholeSchema) {
    SchemaDatabase fixture(SchemaDatabase::Storage::appFile);
    // These guard the lists themselves: an entry typed twice vanishes inside a set, and the count
    // then comes up short.
    ASSERT_EQ(kExpectedTriggers.size(), 15u);
    ASSERT_EQ(kExpectedIndexes.size(), 47u);

    EXPECT_EQ(fixture.integer("PRAGMA user_version"), 93);
    EXPECT_EQ(fixture.texts("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    // SQLite settles auto_vacuum and page size when a database is first written; changing them
    // later takes a VACUUM, and the page size cannot change at all in WAL mode. They therefore
    // have to be right on a new file.
    EXPECT_EQ(fixture.integer("PRAGMA auto_vacuum"), 2);  // incremental
    EXPECT_EQ(fixture.integer("PRAGMA page_size"), 16384);
    EXPECT_EQ(fixture.integer("PRAGMA foreign_keys"), 0);
    // Foreign keys and recursive triggers are settings of the connection, not of the file. With
    // recursive triggers off, a row removed by REPLACE fires no delete trigger, and its words
    // would stay in the full-text index.
    EXPECT_EQ(fixture.integer("PRAGMA recursive_triggers"), 1);
    // Only the tail of the path is compared, because the fixture puts the data home in a temporary
    // folder.
    EXPECT_NE(fixture.db().openedPath().find("app.kestrova/kestrova_db.sqlite"), std::string::npos);

    const auto tables = setOf(fixture.texts(kUserTablesSql));
    // 28 + 11 + 1 = 40 tables, the last being the full-text table. FTS5's shadow tables are
    // filtered out by the query.
    EXPECT_EQ(tables.size(), 28u + 11u + 1u);
    EXPECT_EQ(tables, expectedTables(true));
    EXPECT_EQ(setOf(fixture.texts(kTriggersSql)), kExpectedTriggers);
    EXPECT_EQ(setOf(fixture.texts(kNamedIndexesSql)), kExpectedIndexes);
    const std::string ftsSql =
        fixture.texts("SELECT sql FROM sqlite_master WHERE name = 'thoughts_fts'").at(0);
    // With content='thoughts' the index keeps no copy of the text and reads it from the notes, so
    // it stays right only while the triggers pass on each change.
    EXPECT_NE(ftsSql.find("content='thoughts'"), std::string::npos);
    // ftsDifferencesFromLiveNotes builds its comparison index with this same tokenizer; if the two
    // parted, unchanged notes could split into different terms and count as differences.
    EXPECT_NE(ftsSql.find("tokenize='unicode61 remove_diacritics 2'"), std::string::npos);
}

TEST(SchemaCreation, RunningCreationAgainChangesNothing) {
    SchemaDatabase fixture;
    // Creation has already run once by the time this query returns, so the calls below are
    // repeats.
    const auto before = fixture.texts("SELECT type || ' ' || name FROM sqlite_master ORDER BY 1");
    fixture.run([&fixture](Session& s) {
        // Plain CREATE statements fail on a name that exists, so each step has to pass over what
        // is already there. The steps after createSchema are also called one by one, to show that
        // each can be repeated by itself.
        createSchema(s, fixture.db());
        createCustomThemesTable(s);
        createNotificationTables(s);
        createRecapTables(s);
        createAiMemoryTables(s);
        createAiTurnTables(s);
        createCompanionTables(s);
        createSensitiveClockTriggers(s);
        createIndexes(s);
    });
    EXPECT_EQ(fixture.texts("SELECT type || ' ' || name FROM sqlite_master ORDER BY 1"), before);
}

// A file of this schema version made before the notes' writer index existed gets it at its next
// open, its version unchanged; a database without the notes is left as it is.
TEST(SchemaCreation, AFileWithoutTheWriterIndexGetsItAtOpen) {
    // Declared before the databases so that it is destroyed after them, when no connection uses
    // the file any more.
    test_support::TempFolder folder;
    const std::string path = (folder.path() / "kestrova_db.sqlite").string();
    const char* kWriterIndexSql =
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
        "'idx_thoughts_last_writer'";
    auto count = [](AppDatabase& database, std::string sql) {
        return runUntilComplete(database.run(
            [sql](Session& s) { return std::get<std::int64_t>(s.select(sql).at(0).value(0)); }));
    };
    {
        AppDatabase database(path);
        installSchemaCreation(database);
        runUntilComplete(database.run([](Session& s) {
            // The note is written before the index goes, so the rebuilt index has to take in
            // existing rows and not just later ones.
            s.execute("INSERT INTO thoughts (body, last_writer_device_id) VALUES ('b', 'dev-a')");
            // Leaves user_version alone, so at the next open the file looks current and no version
            // step can be what restores the index.
            s.execute("DROP INDEX idx_thoughts_last_writer");
        }));
        EXPECT_EQ(count(database, kWriterIndexSql), 0);
        // The first connection is closed before a second one opens the same file.
        runUntilComplete(database.close());
    }
    AppDatabase reopened(path);
    installSchemaCreation(reopened);
    EXPECT_EQ(count(reopened, kWriterIndexSql), 1);
    EXPECT_EQ(count(reopened, "PRAGMA user_version"), 93);
    // INDEXED BY makes the statement fail if that index cannot be used, where SQLite would
    // otherwise fall back to scanning the table. A count of 1 thus shows that the older note is in
    // the index.
    EXPECT_EQ(count(reopened,
                    "SELECT COUNT(*) FROM thoughts INDEXED BY idx_thoughts_last_writer WHERE "
                    "last_writer_device_id = 'dev-a'"),
              1);
    runUntilComplete(reopened.close());

    AppDatabase bare(":memory:");  // no notes' table: nothing to index, and the open goes on
    // The empty callback stands in for schema creation, so this database opens with no tables.
    bare.setCreationCallback([](Session&) {});
    EXPECT_EQ(count(bare, "SELECT COUNT(*) FROM sqlite_master"), 0);
    runUntilComplete(bare.close());
}

TEST(SchemaCreation, CompletesWithoutFts5AndNotesStayWritable) {
    auto db = std::make_unique<AppDatabase>(":memory:");
    AppDatabase& database = *db;
    database.setCreationCallback([&database](Session& s) {
        // A null keep list removes every virtual table module from this connection. It has to come
        // before createSchema, so that creation finds no fts5 to build the index with.
        sqlite3_drop_modules(s.handle(), nullptr);  // this connection now lacks FTS5
        createSchema(s, database);
    });
    auto query = [&database](std::string sql) {
        return runUntilComplete(database.run([sql](Session& s) {
            std::set<std::string> names;
            for (const auto& row : s.select(sql)) {
                names.insert(std::get<std::string>(row.value(0)));
            }
            return names;
        }));
    };
    EXPECT_EQ(query(kUserTablesSql), expectedTables(false));
    auto triggers = kExpectedTriggers;
    // The erased names must be absent from the database too: the comparison below is for equality,
    // so a full-text trigger left behind would fail it.
    for (const char* fts : {"thoughts_fts_ai", "thoughts_fts_ad", "thoughts_fts_au"}) {
        triggers.erase(fts);
    }
    EXPECT_EQ(query(kTriggersSql), triggers);
    EXPECT_EQ(query(kNamedIndexesSql), kExpectedIndexes);
    // Insert, update and delete are each tried, because a trigger that refers to a missing table
    // makes the statement that would fire it fail.
    EXPECT_NO_THROW(runUntilComplete(database.run([](Session& s) {
        s.execute("INSERT INTO thoughts (body, title) VALUES ('b', 't')");
        s.execute("UPDATE thoughts SET title = 'u', deleted = 1");
        s.execute("DELETE FROM thoughts");
    })));
    runUntilComplete(database.close());
}

// Returns the extended code, since the primary code is 19 for every constraint: check is 275 (19 +
// 1 * 256), primary key 1555 (19 + 6 * 256) and unique 2067 (19 + 8 * 256). Exceptions of other
// types propagate. A statement that succeeds gives SQLITE_OK and leaves its row in place for the
// cases after it.
int constraintCode(SchemaDatabase& fixture, const std::string& sql) {
    try {
        fixture.exec(sql);
    } catch (const SqliteException& e) {
        return e.extendedCode();
    }
    return SQLITE_OK;
}

TEST(SchemaCreation, RawTablesRefuseWhatTheirConstraintsForbid) {
    SchemaDatabase fixture;
    // One valid row per table for the cases to collide with. The cases use new sync_id values, so
    // a repeated sync_id cannot be what refuses them.
    fixture.exec(
        "INSERT INTO notification_preferences (id, sync_id, updated_at) VALUES (1, 'p1', 0);"
        "INSERT INTO recap_cards (sync_id, period_type, period_start_day, period_end_day,"
        " stats_json, highlights_json, quality, source_mode, generated_at, updated_at)"
        " VALUES ('c1', 'week', '2024-01-01', '2024-01-07', '{}', '[]', 'full', 'exact', 0, 0);"
        "INSERT INTO ai_skills (sync_id, name, content, created_at, updated_at)"
        " VALUES ('s1', 'summarise', 'x', 0, 0);"
        "INSERT INTO notification_occurrences (sync_id, thought_sync_id, occurrence_type,"
        " fire_at, fired_at, updated_at) VALUES ('o1', 't1', 'due', 100, 100, 0);");
    struct Case {
        const char* what;
        std::string sql;
        int code;
    };
    // The repeats also differ in columns outside the unique key: the second recap card has another
    // quality, and the second occurrence has fired_at 120 instead of 100, yet both are refused.
    // Moving fire_at from 100 to 200 is what makes an occurrence new.
    const std::vector<Case> cases = {
        {"second preferences row",
         "INSERT INTO notification_preferences (id, sync_id, updated_at) VALUES (1, 'p2', 0)",
         SQLITE_CONSTRAINT_PRIMARYKEY},
        {"preferences id other than 1",
         "INSERT INTO notification_preferences (id, sync_id, updated_at) VALUES (2, 'p2', 0)",
         SQLITE_CONSTRAINT_CHECK},
        {"same recap period",
         "INSERT INTO recap_cards (sync_id, period_type, period_start_day, period_end_day,"
         " stats_json, highlights_json, quality, source_mode, generated_at, updated_at)"
         " VALUES ('c2', 'week', '2024-01-01', '2024-01-07', '{}', '[]', 'partial', 'exact', 0, 0)",
         SQLITE_CONSTRAINT_UNIQUE},
        {"unknown recap period type",
         "INSERT INTO recap_cards (sync_id, period_type, period_start_day, period_end_day,"
         " stats_json, highlights_json, quality, source_mode, generated_at, updated_at)"
         " VALUES ('c3', 'decade', '2024-01-01', '2024-01-07', '{}', '[]', 'full', 'exact', 0, 0)",
         SQLITE_CONSTRAINT_CHECK},
        {"same skill name",
         "INSERT INTO ai_skills (sync_id, name, content, created_at, updated_at)"
         " VALUES ('s2', 'summarise', 'y', 0, 0)",
         SQLITE_CONSTRAINT_UNIQUE},
        {"same occurrence",
         "INSERT INTO notification_occurrences (sync_id, thought_sync_id, occurrence_type,"
         " fire_at, fired_at, updated_at) VALUES ('o2', 't1', 'due', 100, 120, 0)",
         SQLITE_CONSTRAINT_UNIQUE},
        {"unknown occurrence type",
         "INSERT INTO notification_occurrences (sync_id, thought_sync_id, occurrence_type,"
         " fire_at, fired_at, updated_at) VALUES ('o3', 't1', 'alarm', 100, 100, 0)",
         SQLITE_CONSTRAINT_CHECK},
        {"same occurrence at another time is fine",
         "INSERT INTO notification_occurrences (sync_id, thought_sync_id, occurrence_type,"
         " fire_at, fired_at, updated_at) VALUES ('o4', 't1', 'due', 200, 200, 0)",
         SQLITE_OK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(constraintCode(fixture, c.sql), c.code) << c.what;
    }
}

TEST(SchemaCreation, ChatTombstoneOrDeletionClearsItsTurnEvidenceOnly) {
    SchemaDatabase fixture;
    // Puts one row in each of the three turn tables, so a conversation's evidence counts 3 when
    // whole and 0 when cleared.
    const auto seedTurn = [&fixture](const std::string& conversation) {
        fixture.exec(
            "INSERT INTO ai_turn_checkpoints (conversation_id, turn_id, reply_message_id,"
            " format_version, status, created_at, updated_at, revision, checkpoint_json)"
            " VALUES ('" +
            conversation + "', 't', 'm', 1, 'running', 0, 0, 1, '{}');" +
            "INSERT INTO ai_turn_journal VALUES ('" + conversation + "', 't', 1, '{}');" +
            "INSERT INTO ai_turn_operation_receipts VALUES ('" + conversation +
            "', 't', 'op', '{}');");
    };
    const auto evidence = [&fixture](const std::string& conversation) {
        std::int64_t total = 0;
        for (const char* table :
             {"ai_turn_checkpoints", "ai_turn_journal", "ai_turn_operation_receipts"}) {
            // Dereferencing is fine because COUNT(*) yields one non-null row even when nothing
            // matches.
            total += *fixture.integer(std::string("SELECT COUNT(*) FROM ") + table +
                                      " WHERE conversation_id = '" + conversation + "'");
        }
        return total;
    };
    fixture.exec("INSERT INTO ai_chats (conversation_id) VALUES ('a'), ('b'), ('c')");
    for (const char* c : {"a", "b", "c"}) {
        seedTurn(c);
    }

    // Writes the deleted column without making a tombstone: the trigger must go by the new value,
    // not by the column being named in the update.
    fixture.exec("UPDATE ai_chats SET deleted = 0 WHERE conversation_id = 'a'");
    EXPECT_EQ(evidence("a"), 3);
    fixture.exec("UPDATE ai_chats SET deleted = 1 WHERE conversation_id = 'a'");
    EXPECT_EQ(evidence("a"), 0);
    // The tombstone of a must not reach the rows of other conversations.
    EXPECT_EQ(evidence("b"), 3);
    // A real deletion goes through its own trigger, apart from the tombstone's. Chat c is never
    // updated or deleted, so its three rows must still be there at the end.
    fixture.exec("DELETE FROM ai_chats WHERE conversation_id = 'b'");
    EXPECT_EQ(evidence("b"), 0);
    EXPECT_EQ(evidence("c"), 3);
}

}  // namespace
}  // namespace kestrova::db
