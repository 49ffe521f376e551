// The tables of notes and their content as stored: the column definitions and keys that fix the
// stored format, the values the database refuses, and the delete rules while references are
// enforced.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notes_test_db.h"

namespace kestrova::db {
namespace {

// Checks the notes tables from two sides: the SQL text that the table descriptions generate, and
// what SQLite does with rows in a database built with them. The two lookup helpers search the
// database's table list by SQL name and hand back generated text for comparison. The later tests
// run raw statements, so refusals and cascades come from the database itself. Foreign keys are
// switched on in the one test that needs them.
class NotesSchemaTest : public testing::NotesDbTest {
  protected:
    // An unknown table gives a readable text instead of a null pointer, so a wrong name shows up
    // in the failed comparison.
    std::string definitionOf(const std::string& table, const std::string& column) {
        for (const TableInfo* t : db.schemaTables()) {
            if (t->sqlName() == table) {
                return t->columnNamed(column)->definition();
            }
        }
        return "no table " + table;
    }
    std::string createOf(const std::string& table) {
        for (const TableInfo* t : db.schemaTables()) {
            if (t->sqlName() == table) {
                return t->createTableStatement();
            }
        }
        return "no table " + table;
    }
};

// The definitions whose text is part of the stored format: custom constraints, references,
// boolean checks and constant defaults.
TEST_F(NotesSchemaTest, ColumnDefinitionsAreWrittenExactly) {
    // Spacing and quoting count, since whole strings are compared. The river reference has no
    // space before "(id)" while the note references do, and the boolean checks quote their column
    // while the checks on text values do not. Raw strings keep the embedded quotes legible.
    // `remote_deleted` may still be NULL despite its check, because SQLite refuses a row only when
    // a CHECK is false, not when it is NULL.
    const struct {
        const char* table;
        const char* column;
        const char* definition;
    } cases[] = {
        {"rivers", "parent_river_id", R"("parent_river_id" INTEGER NULL REFERENCES rivers(id))"},
        {"rivers", "show_in_home",
         R"("show_in_home" INTEGER NOT NULL DEFAULT 0 CHECK ("show_in_home" IN (0, 1)))"},
        {"thought_drafts", "thought_id",
         R"("thought_id" INTEGER NOT NULL REFERENCES thoughts (id) ON DELETE CASCADE)"},
        {"thought_drafts", "remote_deleted",
         R"("remote_deleted" INTEGER NULL CHECK ("remote_deleted" IN (0, 1)))"},
        {"thought_drafts", "merge_state",
         R"("merge_state" TEXT NOT NULL DEFAULT 'clean' CHECK (merge_state IN ('clean', 'dirty', 'remote_pending', 'conflict', 'merged')))"},
        {"media_assets", "status",
         R"("status" TEXT NOT NULL DEFAULT 'local_only' CHECK (status IN ('local_only', 'pending_upload', 'uploaded', 'downloaded', 'missing', 'failed')))"},
        {"media_assets", "media_type", R"("media_type" TEXT NOT NULL DEFAULT 'image')"},
        {"thought_activities", "decayed_score", R"("decayed_score" REAL NOT NULL DEFAULT 0.0)"},
        {"user_settings", "creative_background_opacity",
         R"("creative_background_opacity" REAL NOT NULL DEFAULT 0.3)"},
        {"user_settings", "updated_at",
         R"("updated_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
        {"thought_editor_scroll_offsets", "offset", R"("offset" REAL NOT NULL)"},
        {"thought_editor_history_entries", "source",
         R"("source" TEXT NOT NULL DEFAULT 'local' CHECK (source IN ('local', 'cloud')))"},
        {"thought_editor_history_pointers", "current_entry_id",
         R"("current_entry_id" INTEGER NOT NULL REFERENCES thought_editor_history_entries (id) ON DELETE CASCADE)"},
        {"recall_history_entries", "thought_id",
         R"("thought_id" INTEGER NOT NULL REFERENCES thoughts (id) ON DELETE CASCADE)"},
        {"recall_history_entries", "score", R"("score" REAL NULL)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(definitionOf(c.table, c.column), c.definition) << c.table << "." << c.column;
    }
}

TEST_F(NotesSchemaTest, KeysAreWrittenAsTableClauses) {
    // The leading comma in the pattern shows that the key stands as a clause of its own after
    // other text, not inside a column definition.
    EXPECT_NE(createOf("media_assets").find(R"(, UNIQUE ("asset_id")))"), std::string::npos);
    EXPECT_NE(createOf("thought_activities").find(R"(, UNIQUE ("thought_id")))"),
              std::string::npos);
    // The key covers the pair, so two notes may both have an entry with sequence 1, but one note
    // may not have it twice.
    EXPECT_NE(
        createOf("thought_editor_history_entries").find(R"(, UNIQUE ("thought_id", "sequence")))"),
        std::string::npos);
    EXPECT_NE(createOf("thought_drafts").find(R"(, PRIMARY KEY ("thought_id")))"),
              std::string::npos);
    // An auto-increment key lives in its column; no key clause follows.
    EXPECT_EQ(createOf("rivers").find("PRIMARY KEY (\""), std::string::npos);
}

TEST_F(NotesSchemaTest, DatabaseRefusesValuesOutsideTheConstraints) {
    // The statements below write this note's id as 1, the first id in a fresh table. The duplicate
    // cases collide with the seeded rows only while that holds.
    const std::int64_t thought = addThought();
    // These three rows are what the duplicate inserts run into: asset id 'a', the note's single
    // activity row, and sequence 3 of its history.
    insertRaw("INSERT INTO media_assets (asset_id, thought_id) VALUES ('a', ?)", {thought});
    insertRaw("INSERT INTO thought_activities (thought_id) VALUES (?)", {thought});
    insertRaw(
        "INSERT INTO thought_editor_history_entries (thought_id, sequence, body) VALUES (?, 3, "
        "'b')",
        {thought});
    // Each statement is meant to break one rule. The asset with status 'queued' therefore uses the
    // new id 'b', and the entry with source 'remote' uses the free sequence 4; otherwise a unique
    // key could refuse them and hide a lost check.
    const char* refused[] = {
        "UPDATE thoughts SET status = 'archived'",
        "UPDATE thoughts SET is_task = 2",
        "INSERT INTO thought_drafts (thought_id, merge_state) VALUES (1, 'stale')",
        "INSERT INTO thought_drafts (thought_id, remote_deleted) VALUES (1, 2)",
        "INSERT INTO media_assets (asset_id, thought_id, status) VALUES ('b', 1, 'queued')",
        "INSERT INTO media_assets (asset_id, thought_id) VALUES ('a', 1)",
        "INSERT INTO thought_activities (thought_id) VALUES (1)",
        "INSERT INTO thought_editor_history_entries (thought_id, sequence, body) VALUES (1, 3, "
        "'c')",
        "INSERT INTO thought_editor_history_entries (thought_id, sequence, body, source) "
        "VALUES (1, 4, 'c', 'remote')",
    };
    for (const char* sql : refused) {
        try {
            exec(sql);
            // Reached only when exec did not throw. It records a failure without leaving the loop,
            // so the remaining statements are still tried.
            ADD_FAILURE() << "accepted: " << sql;
        } catch (const SqliteException& e) {
            // The primary code is the same for CHECK and UNIQUE violations. A misspelt statement
            // would give a different code and fail here, so it cannot pass for a refusal.
            EXPECT_EQ(e.primaryCode(), SQLITE_CONSTRAINT) << sql;
        }
    }
    // The counterpart to the first refused update: a permitted status goes through, so the check
    // does not simply block all changes.
    exec("UPDATE thoughts SET status = 'cancelled'");
    EXPECT_EQ(scalar("SELECT status FROM thoughts"), SqlValue(std::string("cancelled")));
}

// Our connection never enforces references; where a connection does, deleting a note takes its
// dependent rows along, and removing the entry a pointer names removes the pointer.
TEST_F(NotesSchemaTest, DeleteRulesTakeDependentRowsAlongWhenEnforced) {
    // The setting belongs to the connection, and SQLite ignores it inside a transaction, so it is
    // sent as a statement of its own before any rows exist.
    exec("PRAGMA foreign_keys = ON");
    // Two notes get the same set of dependent rows, so the test can tell a cascade from a delete
    // that empties the tables.
    const std::int64_t keep = addThought("keep");
    const std::int64_t gone = addThought("gone");
    for (const std::int64_t id : {keep, gone}) {
        const std::string n = std::to_string(id);
        exec("INSERT INTO thought_drafts (thought_id) VALUES (" + n + ")");
        // The asset is already flagged as deleted; the cascade has to take such rows too.
        exec("INSERT INTO media_assets (asset_id, thought_id, deleted) VALUES ('a" + n + "', " + n +
             ", 1)");
        exec("INSERT INTO thought_activities (thought_id) VALUES (" + n + ")");
        exec("INSERT INTO thought_editor_scroll_offsets (thought_id, offset) VALUES (" + n +
             ", 3.0)");
        exec("INSERT INTO thought_editor_history_entries (thought_id, sequence, body) VALUES (" +
             n + ", 1, 'b')");
        // The pointer needs the entry's generated id, so the insert selects it from the row just
        // written for this note.
        exec(
            "INSERT INTO thought_editor_history_pointers (thought_id, current_entry_id) "
            "SELECT thought_id, id FROM thought_editor_history_entries WHERE thought_id = " +
            n);
        exec("INSERT INTO recall_history_entries (engine_key, thought_id) VALUES ('e', " + n + ")");
    }
    // Only the note is deleted by hand; the dependent rows must go through ON DELETE CASCADE.
    exec("DELETE FROM thoughts WHERE id = " + std::to_string(gone));
    for (const char* table : {"thought_drafts", "media_assets", "thought_activities",
                              "thought_editor_scroll_offsets", "thought_editor_history_entries",
                              "thought_editor_history_pointers", "recall_history_entries"}) {
        // The two counts together prove that one row is left and that it belongs to the kept note.
        // The total alone would also be 1 if the wrong row had gone.
        EXPECT_EQ(count(table), 1) << table;
        EXPECT_EQ(count(table, "thought_id = " + std::to_string(keep)), 1) << table;
    }
    // The kept note still exists, so the pointer can disappear here only through its reference to
    // the entry.
    exec("DELETE FROM thought_editor_history_entries");
    EXPECT_EQ(count("thought_editor_history_pointers"), 0);
}

}  // namespace
}  // namespace kestrova::db
