// The stored schema of the AI, sync and calendar tables is a persisted format: the column
// definitions and CREATE statements whose shape differs from the plain rule, byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/gen/tables.h"

namespace kestrova::db {
namespace {

// Throws for an unknown name, so a misspelt table ends the test with that name in the message. The
// returned reference leads to an object obtained through `tables`, which has to stay alive while
// the reference is used.
const TableInfo& tableNamed(const GeneratedTables& tables, const std::string& name) {
    for (const TableInfo* t : tables.schemaTables()) {
        if (t->sqlName() == name) {
            return *t;
        }
    }
    throw std::logic_error("no table " + name);
}

struct DefinitionCase {
    const char* table;
    const char* column;
    const char* definition;
};

TEST(SchemaTextTest, ColumnDefinitions) {
    // The texts come from the table declarations, so no database has to be opened.
    const GeneratedTables tables(nullptr);
    // Constraints follow a fixed order: nullability, then default, then check or reference. A
    // boolean is an INTEGER whose check quotes the column name, while the checks on text columns
    // leave it unquoted. The two thought_id columns show both delete rules: SET NULL needs the
    // nullable column, because with NOT NULL the deletion of the note would be refused.
    const DefinitionCase cases[] = {
        {"ai_chat_messages", "role",
         R"("role" TEXT NOT NULL CHECK (role IN ('user', 'assistant', 'system')))"},
        {"ai_chat_messages", "status",
         R"("status" TEXT NOT NULL DEFAULT 'complete' CHECK (status IN ('streaming', 'complete', 'cancelled', 'error')))"},
        {"ai_chats", "archived",
         R"("archived" INTEGER NOT NULL DEFAULT 0 CHECK ("archived" IN (0, 1)))"},
        {"ai_chats", "sensitive_changed_at", R"("sensitive_changed_at" INTEGER NULL)"},
        {"calendar_sync", "thought_id",
         R"("thought_id" INTEGER NOT NULL REFERENCES thoughts (id) ON DELETE CASCADE)"},
        {"calendar_sync", "sync_status",
         R"("sync_status" TEXT NOT NULL DEFAULT 'synced' CHECK (sync_status IN ('synced', 'pending', 'conflict', 'error')))"},
        {"external_event_links", "thought_id",
         R"("thought_id" INTEGER NULL REFERENCES thoughts (id) ON DELETE SET NULL)"},
        {"ai_retrieval_entries", "source_type",
         R"("source_type" TEXT NOT NULL CHECK (source_type IN ('thought', 'ai_chat_message')))"},
        {"ai_retrieval_entries", "keywords", R"("keywords" TEXT NOT NULL DEFAULT '')"},
        {"sync_metadata", "updated_at",
         R"("updated_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    };
    for (const DefinitionCase& c : cases) {
        // The cases share one expectation in a loop, so the trace, such as "ai_chats.archived", is
        // what tells which of them failed.
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        EXPECT_EQ(tableNamed(tables, c.table).columnNamed(c.column)->definition(), c.definition);
    }
}

TEST(SchemaTextTest, CreateStatementsWithTableLevelKeys) {
    const GeneratedTables tables(nullptr);
    // The key stands after the last column here, so chunk_key itself carries only its reference.
    // IF NOT EXISTS means the statement leaves an existing table as it is, so a changed text
    // reaches new tables alone.
    EXPECT_EQ(
        tableNamed(tables, "ai_retrieval_embeddings").createTableStatement(),
        R"(CREATE TABLE IF NOT EXISTS "ai_retrieval_embeddings" ("chunk_key" TEXT NOT NULL REFERENCES ai_retrieval_chunks (chunk_key) ON DELETE CASCADE, "embedding" BLOB NOT NULL, "dimension" INTEGER NOT NULL, "embedding_space_id" TEXT NOT NULL DEFAULT 'legacy-unversioned-r0', "embedding_version" INTEGER NOT NULL DEFAULT 1, "updated_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), PRIMARY KEY ("chunk_key"));)");
    // The id keeps its key within the column, because SQLite accepts AUTOINCREMENT only on a
    // column declared INTEGER PRIMARY KEY. The closing UNIQUE over three columns allows one event
    // per table, row and server version; a second insert of the same three values is refused.
    EXPECT_EQ(
        tableNamed(tables, "sync_conflict_events").createTableStatement(),
        R"(CREATE TABLE IF NOT EXISTS "sync_conflict_events" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "table_name" TEXT NOT NULL, "row_id" TEXT NOT NULL, "server_row_version" INTEGER NOT NULL, "local_copy_sync_id" TEXT NULL, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), UNIQUE ("table_name", "row_id", "server_row_version"));)");
    const std::string outbox = tableNamed(tables, "sync_outbox").createTableStatement();
    // A key over two columns can't be written at a column, so it has to follow the list. The comma
    // in front and the closing parenthesis and semicolon in the searched text pin it to the end of
    // the statement. On failure the whole statement is printed.
    EXPECT_NE(outbox.find(R"(, PRIMARY KEY ("table_name", "row_id"));)"), std::string::npos)
        << outbox;
}

}  // namespace
}  // namespace kestrova::db
