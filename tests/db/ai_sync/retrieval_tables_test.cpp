/*
 * Writes one retrieval entry twice and checks that the second write replaces only the columns it
 * gives.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ai_sync_test_db.h"

namespace kestrova::db {
namespace {

using RetrievalTablesTest = testing::AiSyncDbTest;

TEST_F(RetrievalTablesTest, EntryUpsertKeepsTheChunkBookkeepingItLeavesAbsent) {
    const AiRetrievalEntriesTable& entries = db.aiRetrievalEntries();
    const DateTime source = DateTime::fromSeconds(1700000000);
    const DateTime indexed = DateTime::fromSeconds(1700000100);
    wait(db.insert(entries, AiRetrievalEntriesCompanion::insert(
                                "thought:1", "thought", "1", "old", source,
                                {.indexedAt = indexed, .chunkingVersion = std::int64_t{2}})));
    // indexedAt and chunkingVersion are absent here, so the upsert must leave 1700000100 and 2 in
    // the row; writing null for absent slots would lose the record of the earlier indexing. The
    // title is different: nullopt is a present value and stores null.
    wait(db.upsert(entries, AiRetrievalEntriesCompanion::insert(
                                "thought:1", "thought", "1", "new", source.add(Duration(1'000'000)),
                                {.title = std::nullopt, .deleted = false})));
    const AiRetrievalEntry row = wait(db.selectSingle(entries));
    EXPECT_EQ(row.content, "new");
    // The stored time is read back as local time, so the expected value is converted as well.
    EXPECT_EQ(row.indexedAt, indexed.toLocal());
    EXPECT_EQ(row.chunkingVersion, 2);
    EXPECT_FALSE(row.title);
}

}  // namespace
}  // namespace kestrova::db
