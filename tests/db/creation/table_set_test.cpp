// The table list of the local wipe and the two checks that run after it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform/temp_folder.h"
#include "db/creation/schema_fixture.h"
#include "db/gen/tables.h"
#include "db/query/errors.h"
#include "db/table_set.h"

namespace kestrova::db {
namespace {

using test_support::SchemaDatabase;

// Runs the wipe's table list, its row counter and its leftover check against real SQLite
// databases. The list comes first because the leftover check takes both its tables and its report
// order from it. Most row tests fill a SchemaDatabase with exec and then query it through the
// Session that run passes in. The lock test opens two connections to one file, since a connection
// is never blocked by its own lock.
TEST(TableSet, WipeListIsEveryGeneratedAndWipedRawTableWithTheIndexSorted) {
    const std::vector<std::string> names = allTableNames();
    // Without the exact size, the membership checks below would still pass if an unexpected name
    // joined the list.
    EXPECT_EQ(names.size(), 28u + 8u + 1u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // adjacent_find sees only neighbouring duplicates, so this proves uniqueness only together
    // with the sort check above.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    EXPECT_EQ(names.front(), "ai_chat_messages");
    EXPECT_EQ(names.back(), "user_settings");
    const auto has = [&names](std::string_view n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    for (std::string_view n : kSchemaTableNames) {
        EXPECT_TRUE(has(n)) << n;
    }
    for (std::string_view n : kWipedRawTableNames) {
        EXPECT_TRUE(has(n)) << n;
    }
    EXPECT_TRUE(has("thoughts_fts"));
    EXPECT_FALSE(has("ai_turn_checkpoints"));
}

TEST(TableSet, CountRowsTreatsOnlyAMissingTableAsEmpty) {
    SchemaDatabase fixture;
    fixture.exec("INSERT INTO thoughts (body) VALUES ('a'), ('b')");
    fixture.run([](Session& s) {
        EXPECT_EQ(countRows(s, "thoughts"), 2);
        EXPECT_EQ(countRows(s, "thoughts_fts"), 2);  // reads through to its content table
        EXPECT_EQ(countRows(s, "commitments"), 0);   // never created
        // SQLite cannot bind a table name as a parameter, so a bad name has to be refused before
        // it becomes SQL text. It throws and is not counted as 0.
        EXPECT_THROW(countRows(s, "thoughts; DROP TABLE rivers"), std::invalid_argument);
        EXPECT_THROW(countRows(s, ""), std::invalid_argument);
    });
}

TEST(TableSet, CountRowsPassesOnALockedDatabase) {
    test_support::TempFolder folder;
    const std::string path = (folder / "locked.sqlite").string();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    SqliteConnection holder(raw);
    // Nothing commits this exclusive transaction, so the lock is still held when the second
    // connection reads.
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE thoughts (id INTEGER); BEGIN EXCLUSIVE;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    Session session{SqliteConnection(other)};
    try {
        countRows(session, "thoughts");
        FAIL() << "a locked read must not count as an empty table";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_BUSY);
        EXPECT_FALSE(isMissingTableError(e));
    }
}

TEST(TableSet, ResidualCheckNamesEveryNonEmptyTableInListOrder) {
    SchemaDatabase fixture;
    fixture.run([](Session& s) { EXPECT_NO_THROW(verifyNoResidualRows(s)); });

    fixture.exec(
        "INSERT INTO thoughts (body) VALUES ('a'), ('b'), ('c');"
        "INSERT INTO ai_skills (sync_id, name, content, created_at, updated_at)"
        " VALUES ('s', 'n', 'c', 0, 0);"
        // Not on the wipe's list: never reported.
        "INSERT INTO ai_turn_checkpoints (conversation_id, turn_id, reply_message_id,"
        " format_version, status, created_at, updated_at, revision, checkpoint_json)"
        " VALUES ('c', 't', 'm', 1, 's', 0, 0, 1, '{}');");
    fixture.run([](Session& s) {
        try {
            verifyNoResidualRows(s);
            FAIL() << "rows remain";
        } catch (const ResidualRowsError& e) {
            // ai_skills comes first although it was filled last, because the report follows the
            // sorted list. The three notes appear twice, as the index counts through to them.
            EXPECT_STREQ(e.what(),
                         "Residual local rows remain after wipe: ai_skills:1, thoughts:3, "
                         "thoughts_fts:3");
        }
    });
}

}  // namespace
}  // namespace kestrova::db
