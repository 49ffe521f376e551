// What the sync import does to note rows directly: resolve references by sync id (with deferred
// links), write only the sensitive flag, recognise its own device, map sync ids to note ids and
// tombstone an insight's source note.
#include <gtest/gtest.h>

#include <tuple>

#include "core/async/stream_iterator.h"
#include "db/tables/sync_row_links.h"
#include "db/tables/thought_rows.h"
#include "notes_test_db.h"

namespace kestrova::db {
namespace {

using Link = std::tuple<PendingLinkKind, std::string, std::string>;

class SyncImportRowsTest : public testing::NotesDbTest {
  protected:
    SyncRowLinkResolver resolver{
        [this](PendingLinkKind kind, const std::string& child, const std::string& target) {
            links.emplace_back(kind, child, target);
        }};
    std::vector<Link> links;
};

TEST_F(SyncImportRowsTest, FolderResolutionUsesTheTableOrTheIndex) {
    const std::int64_t river = addRiver("r", std::string("river-sync"));
    onWorker([&](Session& s) {
        EXPECT_EQ(resolver.resolveThoughtRiverId(s, std::string("river-sync"), "t1"), river);
        EXPECT_EQ(resolver.resolveThoughtRiverId(s, std::string(""), "t1", 42), std::nullopt);
        EXPECT_EQ(resolver.resolveThoughtRiverId(s, std::nullopt, "t1", 42), std::nullopt);
        EXPECT_EQ(resolver.resolveRiverParentId(s, std::string("later"), "child", 42), 42);
        EXPECT_EQ(resolver.resolveRiverParentId(s, std::string("later"), "other"), std::nullopt);

        resolver.prepareFolderIndex(s, {"river-sync", "unknown"});
        EXPECT_EQ(resolver.resolveThoughtRiverId(s, std::string("river-sync"), "t2"), river);
        resolver.addFolderToIndex("new-in-batch", 77);
        EXPECT_EQ(resolver.resolveThoughtRiverId(s, std::string("new-in-batch"), "t2"), 77);
    });
    const std::vector<Link> expected = {{PendingLinkKind::riverParent, "child", "later"},
                                        {PendingLinkKind::riverParent, "other", "later"}};
    EXPECT_EQ(links, expected);
}

TEST_F(SyncImportRowsTest, FolderIndexIsReadInChunksOfTwoHundred) {
    std::set<std::string> syncIds;
    for (int n = 0; n < 450; ++n) {
        const std::string id = "r" + std::to_string(n);
        addRiver(id, id);
        syncIds.insert(id);
    }
    onWorker([&](Session& s) {
        resolver.prepareFolderIndex(s, syncIds);
        EXPECT_TRUE(resolver.resolveThoughtRiverId(s, std::string("r449"), "t").has_value());
    });
    EXPECT_TRUE(links.empty());
}

TEST_F(SyncImportRowsTest, InsightResolutionDefersMissingNotesAndRefusesAmbiguousOnes) {
    const std::int64_t insight = addThought("insight", std::string("ins"));
    addThought("twin", std::string("dup"));
    addThought("twin", std::string("dup"));
    onWorker([&](Session& s) {
        EXPECT_EQ(resolver.resolveThoughtInsightId(s, std::string("ins"), "n"), insight);
        EXPECT_EQ(resolver.resolveThoughtInsightId(s, std::string(""), "n", 3), std::nullopt);
        EXPECT_EQ(resolver.resolveThoughtInsightId(s, std::string("later"), "n", 3), 3);
        EXPECT_EQ(resolver.resolveThoughtInsightId(s, std::string("later"), "m"), std::nullopt);
        EXPECT_THROW(resolver.resolveThoughtInsightId(s, std::string("dup"), "n"),
                     std::runtime_error);
        resolver.setThoughtIndex({{"dup", 5}});
        EXPECT_EQ(resolver.resolveThoughtInsightId(s, std::string("dup"), "n"), 5);
    });
    const std::vector<Link> expected = {{PendingLinkKind::thoughtInsight, "n", "later"},
                                        {PendingLinkKind::thoughtInsight, "m", "later"}};
    EXPECT_EQ(links, expected);
}

TEST_F(SyncImportRowsTest, SensitiveFlagWriteLeavesTheBookkeepingAlone) {
    const std::int64_t t = addThought();
    exec("UPDATE thoughts SET version = 6, updated_at = 50, last_writer_device_id = 'other'");
    onWorker([&](Session& s) {
        writeThoughtSensitiveFlag(s, t, {{true, 1'700'000'000'123}, true});
    });
    const auto row = query("SELECT * FROM thoughts")[0];
    EXPECT_EQ(row["is_sensitive"], SqlValue(std::int64_t{1}));
    EXPECT_EQ(row["sensitive_changed_at"], SqlValue(std::int64_t{1'700'000'000'123}));
    EXPECT_EQ(row["version"], SqlValue(std::int64_t{6}));
    EXPECT_EQ(row["updated_at"], SqlValue(std::int64_t{50}));
    EXPECT_EQ(row["last_writer_device_id"], SqlValue(std::string("other")));
}

TEST_F(SyncImportRowsTest, OwnDeviceReadsTheIdOnlyWhenThereIsOneToCompare) {
    int reads = 0;
    DeviceIdSource device = [&reads]() -> Task<std::string> {
        ++reads;
        co_return std::string("device-1");
    };
    EXPECT_TRUE(wait(isOwnDevice(std::string(" device-1 "), device)));
    EXPECT_FALSE(wait(isOwnDevice(std::string("device-2"), device)));
    EXPECT_FALSE(wait(isOwnDevice(std::string("  "), device)));
    EXPECT_FALSE(wait(isOwnDevice(std::nullopt, device)));
    EXPECT_EQ(reads, 2);
}

TEST_F(SyncImportRowsTest, SyncIdMapSkipsDeletedNotesAndDuplicates) {
    const std::int64_t a = addThought("a", std::string("sa"));
    const std::int64_t gone = addThought("g", std::string("sg"));
    exec("UPDATE thoughts SET deleted = 1 WHERE id = " + std::to_string(gone));
    EXPECT_EQ(wait(thoughtIdsBySyncIds(db, {})), (std::map<std::string, std::int64_t>{}));
    EXPECT_EQ(wait(thoughtIdsBySyncIds(db, {"sa", "sg", "none"})),
              (std::map<std::string, std::int64_t>{{"sa", a}}));
}

TEST_F(SyncImportRowsTest, TombstoningASourceClearsItsInsightColumns) {
    const std::int64_t insight = addThought("insight");
    const std::int64_t source = addThought("source");
    exec("UPDATE thoughts SET insight_id = " + std::to_string(insight) +
         ", source_quote = 'q', source_citation_number = 2, source_quick_absorbed = 1, "
         "absorbed_at = 10, ingested_at = 11, version = 3 WHERE id = " +
         std::to_string(source));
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
    EXPECT_EQ(row["source_quick_absorbed"], SqlValue(std::int64_t{0}));
    EXPECT_EQ(row["deleted"], SqlValue(std::int64_t{1}));
    EXPECT_EQ(row["version"], SqlValue(std::int64_t{4}));
    EXPECT_EQ(row["updated_at"], SqlValue(std::int64_t{777}));
    EXPECT_EQ(row["last_writer_device_id"], SqlValue(std::string("device-9")));
}

}  // namespace
}  // namespace kestrova::db
