// A download into a file database copies each page's log frames into the file beside the next
// page's import, with the connection's own automatic checkpoint off meanwhile and back at its
// threshold after the pass, failed or not; a page that opened while the one before it failed to
// import is never imported.
#include <sqlite3.h>

#include <stdexcept>

#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using DownloadCheckpoints = SyncEngineTest;

// Three pages: the second fails while the third is already decrypting.
constexpr int kThreePages = 2'100;

std::int64_t autoCheckpoint(db::AppDatabase& database) {
    return wait(database.run([](db::Session& s) { return s.pragmaInteger("wal_autocheckpoint"); }));
}

// Notes the database file itself holds, the log left out (`immutable` reads the file alone).
std::int64_t notesInFile(const std::string& path) {
    sqlite3* raw = nullptr;
    const std::string uri = "file:" + path + "?immutable=1";
    EXPECT_EQ(sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr),
              SQLITE_OK);
    db::SqliteConnection connection(raw);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM thoughts", -1, &statement, nullptr) !=
        SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(raw);
        return -1;
    }
    db::SqliteStatement owned(statement);
    return sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
}

TEST_F(DownloadCheckpoints, PagesReachTheFileAndTheConnectionsOwnCheckpointComesBack) {
    auto a = addDevice();
    for (int i = 0; i < kThreePages; ++i) {
        a->createNote("page note " + std::to_string(i));
    }
    ASSERT_TRUE(isSuccess(a->sync()));

    for (const bool failSecondPage : {false, true}) {
        SCOPED_TRACE(failSecondPage ? "second page refused" : "whole download");
        auto b = addDevice(/*inFile=*/true);
        const std::int64_t threshold = autoCheckpoint(*b->database);
        ASSERT_GT(threshold, 0);
        if (failSecondPage) {
            // Called as a page's import starts, with the rows imported before it, and with its
            // progress: rows imported already mean the second page's start, which never
            // imports, nor does the third, opened meanwhile. (The first page's own progress
            // comes on the main loop while its rows are written, where a throw fails nothing.)
            // The rows known so far cannot tell: the second page may be fetched before the
            // first one's import starts.
            b->indicator->onImportProgress = [](std::int64_t done, std::int64_t) {
                if (done > 0) {
                    throw std::runtime_error("second page refused");
                }
            };
        }
        const SyncResult result = b->sync();
        EXPECT_EQ(isSuccess(result), !failSecondPage) << describe(result);
        EXPECT_EQ(autoCheckpoint(*b->database), threshold);
        const std::int64_t stored = b->count("SELECT COUNT(*) FROM thoughts");
        if (failSecondPage) {
            EXPECT_GT(stored, 0);  // the first page's notes stay, and only they
            EXPECT_LE(stored, 1000);
        } else {
            EXPECT_EQ(stored, kThreePages);
        }
        EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts_fts WHERE thoughts_fts MATCH 'page'"),
                  stored);
        EXPECT_EQ(notesInFile(b->database->openedPath()), stored);
    }
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
