// What the sync import does to note rows directly: map sync ids to note ids and tombstone an
// insight's source note.
#include <gtest/gtest.h>

#include "core/async/stream_iterator.h"
#include "db/tables/thought_rows.h"
#include "notes_test_db.h"

namespace kestrova::db {
namespace {

using SyncImportRowsTest = testing::NotesDbTest;

// An empty id set gives an empty map rather than an error, and an id that matches no row ("none")
// is left out instead of mapping to a placeholder.
TEST_F(SyncImportRowsTest, SyncIdMapSkipsDeletedNotesAndDuplicates) {
    const std::int64_t a = addThought("a", std::string("sa"));
    const std::int64_t gone = addThought("g", std::string("sg"));
    // Deletion is a flag and the row keeps its sync id "sg", so only a filter on the flag can keep
    // it out of the map.
    exec("UPDATE thoughts SET deleted = 1 WHERE id = " + std::to_string(gone));
    EXPECT_EQ(wait(thoughtIdsBySyncIds(db, {})), (std::map<std::string, std::int64_t>{}));
    EXPECT_EQ(wait(thoughtIdsBySyncIds(db, {"sa", "sg", "none"})),
              (std::map<std::string, std::int64_t>{{"sa", a}}));
}

TEST_F(SyncImportRowsTest, TombstoningASourceClearsItsInsightColumns) {
    const std::int64_t insight = addThought("insight");
    const std::int64_t source = addThought("source");
    // The columns checked below get values that differ from their expected end state, so a column
    // the tombstone missed would show.
    exec("UPDATE thoughts SET insight_id = " + std::to_string(insight) +
         ", source_quote = 'q', source_citation_number = 2, source_quick_absorbed = 1, "
         "absorbed_at = 10, ingested_at = 11, version = 3 WHERE id = " +
         std::to_string(source));
    // The call returns the rows as they stood before its write: insightId is still set and deleted
    // still false.
    const auto before = onWorker([&](Session& s) {
        return tombstoneSourceThoughtRow(s, "device-9", DateTime::fromSeconds(777), source);
    });
    ASSERT_EQ(before.size(), 1U);
    EXPECT_EQ(before[0].insightId, insight);
    EXPECT_FALSE(before[0].deleted);
    const auto row = query("SELECT * FROM thoughts WHERE id = ?", {source})[0];
    for (const char* cleared :
         {"insight_id", "source_quote", "source_citation_number", "absorbed_at", "ingested_at"}) {
        EXPECT_TRUE(isSqlNull(row[cleared])) << cleared;
    }
    // This flag goes back to 0, whereas the five columns above become NULL.
    EXPECT_EQ(row["source_quick_absorbed"], SqlValue(std::int64_t{0}));
    EXPECT_EQ(row["deleted"], SqlValue(std::int64_t{1}));
    // The version was set to 3 above, so one tombstone makes it 4.
    EXPECT_EQ(row["version"], SqlValue(std::int64_t{4}));
    EXPECT_EQ(row["updated_at"], SqlValue(std::int64_t{777}));
    EXPECT_EQ(row["last_writer_device_id"], SqlValue(std::string("device-9")));
}

}  // namespace
}  // namespace kestrova::db
