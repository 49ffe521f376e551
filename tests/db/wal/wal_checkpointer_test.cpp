// The checkpointer copies a WAL database's log into its file from a connection of its own while
// the writer goes on, and never makes or breaks a file it cannot open.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../db_test_support.h"
#include "db/query/sqlite_handle.h"
#include "db/wal/wal_checkpointer.h"

namespace kestrova::db::testing {
namespace {

// A writer that never checkpoints on its own, as the app's connection during a download.
SqliteConnection openWriter(const std::string& path) {
    sqlite3* raw = nullptr;
    EXPECT_EQ(
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        SQLITE_OK);
    SqliteConnection connection(raw);
    EXPECT_EQ(sqlite3_exec(raw,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                           "CREATE TABLE IF NOT EXISTS notes (body TEXT);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    return connection;
}

void addNotes(sqlite3* writer, int count) {
    std::string sql = "BEGIN;";
    for (int i = 0; i < count; ++i) {
        sql += "INSERT INTO notes VALUES (printf('%.2000c', 'n'));";
    }
    sql += "COMMIT;";
    ASSERT_EQ(sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
}

// Rows the file holds, the log left out.
std::int64_t rowsInFile(const std::string& path) {
    sqlite3* raw = nullptr;
    const std::string uri = "file:" + path + "?immutable=1";
    sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    SqliteConnection connection(raw);
    sqlite3_stmt* raw_statement = nullptr;
    if (sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM notes", -1, &raw_statement, nullptr) !=
        SQLITE_OK) {
        return 0;  // not even the table reached the file
    }
    SqliteStatement statement(raw_statement);
    return sqlite3_step(raw_statement) == SQLITE_ROW ? sqlite3_column_int64(raw_statement, 0) : -1;
}

TEST(WalCheckpointer, CopiesEachCommittedPageIntoTheFileWhileTheWriterGoesOn) {
    TempDir dir;
    const std::string path = (dir / "notes.sqlite").string();
    SqliteConnection writer = openWriter(path);
    addNotes(writer.get(), 300);
    ASSERT_EQ(rowsInFile(path), 0);

    WalCheckpointer checkpointer(path);
    for (int page = 1; page <= 3; ++page) {
        checkpointer.request();
        addNotes(writer.get(), 300);  // beside the checkpoint the request started
    }
    runUntilComplete(checkpointer.finish());
    EXPECT_GE(checkpointer.completedCheckpoints(), 1);
    EXPECT_EQ(rowsInFile(path), 1200);
    // The writer's next commit starts the log over instead of growing it.
    addNotes(writer.get(), 1);
    int logFrames = -1;
    int copied = -1;
    ASSERT_EQ(sqlite3_wal_checkpoint_v2(writer.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                        &logFrames, &copied),
              SQLITE_OK);
    EXPECT_LT(logFrames, 10);
}

TEST(WalCheckpointer, AFileItCannotOpenIsLeftAloneAndFinishStillEnds) {
    TempDir dir;
    const std::string missing = (dir / "never-made.sqlite").string();
    {
        WalCheckpointer checkpointer(missing);
        checkpointer.request();
        runUntilComplete(checkpointer.finish());
        EXPECT_EQ(checkpointer.completedCheckpoints(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    // Dropped without finish(), requests pending: the destructor ends the thread.
    const std::string path = (dir / "notes.sqlite").string();
    SqliteConnection writer = openWriter(path);
    addNotes(writer.get(), 10);
    auto dropped = std::make_unique<WalCheckpointer>(path);
    dropped->request();
    dropped->request();
    dropped.reset();
    addNotes(writer.get(), 10);
}

}  // namespace
}  // namespace kestrova::db::testing
