// The marker of a clean close: written for the file as it lies, taken (and gone) at the next
// start, and never trusted when it is not one.
#include "db/startup/clean_close.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../db_test_support.h"
#include "support/sqlite_file_faults.h"

namespace kestrova::db::clean_close_tests {
namespace {

namespace fs = std::filesystem;

TEST(CleanCloseMarker, IsTakenOnceForTheFileAsItLayAtTheClose) {
    testing::TempDir dir;
    const fs::path file = dir / "kestrova_db.sqlite";
    test_faults::leaveWalFrames(file, {"CREATE TABLE t (x)", "INSERT INTO t VALUES (1)"});
    const std::string marker = cleanCloseMarkerPathFor(file.string());
    EXPECT_EQ(marker, file.string() + ".closed");
    EXPECT_FALSE(takeCleanCloseMarker(file.string()).has_value());

    // Only the database a start-up open checked is marked at exit.
    rememberStartedDatabase(file.string());
    ASSERT_TRUE(markStartedDatabaseClosedCleanly());
    const std::optional<CleanCloseRecord> taken = takeCleanCloseMarker(file.string());
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->database, fileStampOf(file.string()));
    ASSERT_TRUE(taken->wal.has_value());  // the frames this close left
    EXPECT_EQ(taken->wal, walFingerprintOf(file.string() + "-wal"));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(takeCleanCloseMarker(file.string()).has_value());
    rememberStartedDatabase({});
    EXPECT_FALSE(markStartedDatabaseClosedCleanly());
}

TEST(CleanCloseMarker, AnythingElseInItsPlaceSaysNothing) {
    const CleanCloseRecord record{{4096, 1767000000123456789, 77},
                                  WalFingerprint{8272, std::string(64, 'c')}};
    const std::string text = formatCleanClose(record);
    EXPECT_EQ(parseCleanClose(text), record);
    EXPECT_EQ(parseCleanClose(formatCleanClose({record.database, std::nullopt})),
              (CleanCloseRecord{record.database, std::nullopt}));
    for (const std::string& bad :
         {std::string(), std::string("kestrova clean close 2\n") + text.substr(text.find('\n')),
          text.substr(0, text.size() / 2), text.substr(0, text.rfind(' ')) + " abc\n",
          std::string("kestrova clean close 1\ndatabase x y z\nwal none\n")}) {
        EXPECT_FALSE(parseCleanClose(bad).has_value()) << bad;
    }
    testing::TempDir dir;
    const fs::path file = dir / "kestrova_db.sqlite";
    std::ofstream(file.string() + ".closed") << "not a marker";
    EXPECT_FALSE(takeCleanCloseMarker(file.string()).has_value());
    EXPECT_FALSE(fs::exists(file.string() + ".closed"));
    EXPECT_FALSE(writeCleanCloseMarker(file.string()));  // no database to speak for
}

}  // namespace
}  // namespace kestrova::db::clean_close_tests
