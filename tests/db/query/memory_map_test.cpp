// Bulk reads and the memory map: the pages a read mapped (and what earlier reads left mapped) are
// let go as the scope ends, the map keeps the connection's size, also when the read throws, and
// the pause that the sync's upload reads under turns it off and gives it back. A database in
// memory has no map and reads as before.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "db/app_database.h"
#include "db/db_test_support.h"
#include "db/query/memory_map.h"
#include "support/mapped_file_pages.h"

namespace kestrova::db {
namespace {

using kestrova::testing::mappedKilobytesOf;

std::int64_t readAllBlobs(Session& s) {
    return s.select("SELECT SUM(LENGTH(x)) AS n FROM blobs").front().read<std::int64_t>("n");
}

TEST(MappedPagesReleaseScope, LetsMappedPagesGoAndGivesTheSizeBack) {
    testing::TempDir dir;
    const std::string file = (dir / "mapped.sqlite").string();
    AppDatabase database(file);
    auto run = [&](auto fn) { return runUntilComplete(database.run(fn)); };
    const std::int64_t configured = run([](Session& s) { return s.pragmaInteger("mmap_size"); });
    ASSERT_GT(configured, 0);
    run([](Session& s) {
        s.execute("CREATE TABLE blobs (x BLOB);");
        s.execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO blobs SELECT randomblob(3000) FROM n;");
        s.execute("PRAGMA wal_checkpoint(TRUNCATE);");  // the pages into the mapped file
    });

    run([](Session& s) { return readAllBlobs(s); });
    const std::int64_t mappedAfterRead = mappedKilobytesOf(file);
    EXPECT_GT(mappedAfterRead, 4000) << "a plain read goes through the map";

    const std::int64_t read = run([](Session& s) {
        const MappedPagesRelease release(s);
        return readAllBlobs(s);
    });
    EXPECT_EQ(read, 2000 * 3000);
    EXPECT_LT(mappedKilobytesOf(file), mappedAfterRead / 10);
    EXPECT_EQ(run([](Session& s) { return s.pragmaInteger("mmap_size"); }), configured);

    const auto [paused, sizeWhilePaused] = run([](Session& s) {
        const std::int64_t size = pauseMemoryMap(s);
        return std::make_pair(size, s.pragmaInteger("mmap_size"));
    });
    EXPECT_EQ(paused, configured);
    EXPECT_EQ(sizeWhilePaused, 0);
    run([&paused = paused](Session& s) { resumeMemoryMap(s, paused); });
    EXPECT_EQ(run([](Session& s) { return s.pragmaInteger("mmap_size"); }), configured);

    EXPECT_THROW(run([](Session& s) {
                     const MappedPagesRelease release(s);
                     s.execute("SELECT * FROM no_such_table;");
                 }),
                 std::exception);
    EXPECT_EQ(run([](Session& s) { return s.pragmaInteger("mmap_size"); }), configured);
    runUntilComplete(database.close());
}

TEST(MappedPagesReleaseScope, ADatabaseInMemoryReadsAsBefore) {
    AppDatabase database(":memory:");
    const std::int64_t read = runUntilComplete(database.run([](Session& s) {
        s.execute("CREATE TABLE blobs (x BLOB); INSERT INTO blobs VALUES (randomblob(10));");
        const MappedPagesRelease release(s);
        EXPECT_EQ(pauseMemoryMap(s), 0);
        return readAllBlobs(s);
    }));
    EXPECT_EQ(read, 10);
    runUntilComplete(database.close());
}

}  // namespace
}  // namespace kestrova::db
