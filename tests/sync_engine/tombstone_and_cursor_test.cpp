// Tombstone purge by age and by whether the deletion reached the cloud, and the cursor rules.
#include "features/cloud_sync/engine/sync_cursors.h"
#include "features/cloud_sync/engine/sync_orchestrator.h"
#include "support/temp_dir.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using TombstonePurge = SyncEngineTest;

// Durations count microseconds, so one day is 86'400'000'000 of them.
DateTime daysAgo(const DateTime& now, int days) {
    return now.subtract(Duration(std::int64_t{days} * 86'400'000'000));
}

// Three conditions are tested separately: the age of the tombstone, whether the upload cursor has
// passed it, and whether its key is still listed as waiting.
TEST_F(TombstonePurge, ThirtyOneDaysGoesTwentyNineStaysAndUnsentStaysAlways) {
    auto a = addDevice();
    const DateTime now = DateTime::nowUtc();
    const std::string recent = a->createNote("29 days");
    const std::string old = a->createNote("31 days");
    const std::string unsent = a->createNote("31 days, never uploaded");
    a->deleteNote(recent, daysAgo(now, 29));
    a->deleteNote(old, daysAgo(now, 31));
    a->deleteNote(unsent, daysAgo(now, 31));

    // The clock is fixed to the same now that dated the deletions, so the ages are exactly 29 and
    // 31 days however slowly the test runs.
    TombstoneCleaner cleaner(a->database, nullptr, [now] { return now; });
    // The cleaner compares this id with each tombstone's last writer. The final call passes
    // another id, so the same rows count as foreign and the cursor no longer holds them back; only
    // the age and the waiting key do.
    const std::string device = a->deviceId();
    // Nothing uploaded yet: no tombstone of this device may go.
    EXPECT_EQ(wait(cleaner.cleanUp(std::nullopt, device)).localDeleted, 0);
    // Uploaded up to now, but one deletion still waits to be sent.
    const auto result = wait(cleaner.cleanUp(now, device, {rowKey("thoughts", unsent)}));
    // Only the old note goes: the recent one is too young, and the unsent one is as old but its
    // key is in the waiting set.
    EXPECT_EQ(result.localDeleted, 1);
    EXPECT_TRUE(a->noteDeleted(recent));
    EXPECT_FALSE(a->noteDeleted(old));
    EXPECT_TRUE(a->noteDeleted(unsent));
    // An upload cursor older than the deletion: it has not reached the cloud.
    const std::string late = a->createNote("deleted after the last upload");
    // Forty days is past the age limit, but the cursor passed below lies 45 days back, five days
    // before this deletion, so the row must stay.
    a->deleteNote(late, daysAgo(now, 40));
    EXPECT_EQ(wait(cleaner.cleanUp(daysAgo(now, 45), device)).localDeleted, 0);
    // Another device's tombstone came from the cloud: old enough is enough.
    EXPECT_EQ(wait(cleaner.cleanUp(daysAgo(now, 45), "device-other", {rowKey("thoughts", unsent)}))
                  .localDeleted,
              1);
}

TEST_F(TombstonePurge, OnlyACleanUpThatRemovedRowsMakesTheListsReadAgain) {
    auto a = addDevice();
    const DateTime now = DateTime::nowUtc();
    a->deleteNote(a->createNote("31 days"), daysAgo(now, 31));
    int reads = 0;
    StreamSubscription list =
        a->database->watchCustom("SELECT COUNT(*) FROM thoughts", {}, {"thoughts"})
            .listen([&](std::vector<db::ResultRow>) { ++reads; });
    // Watched queries rerun through the database's queue and not at the moment of the change.
    // Waiting for three empty jobs gives a rerun time to arrive, or shows that none came.
    const auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            wait(a->database->run([](db::Session&) {}));
        }
    };
    settle();
    // The subscription delivers its first result without any change, so counting starts from 1.
    ASSERT_EQ(reads, 1);
    TombstoneCleaner cleaner(a->database, nullptr, [now] { return now; });
    EXPECT_EQ(wait(cleaner.cleanUp(std::nullopt, a->deviceId())).localDeleted, 0);
    settle();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(wait(cleaner.cleanUp(now, a->deviceId())).localDeleted, 1);
    settle();
    EXPECT_EQ(reads, 2);
    // The callback writes to a local by reference, so the subscription ends before the test's
    // locals do.
    list.cancel();
}

TEST_F(TombstonePurge, APassPurgesOldTombstonesOnlyAfterTheyWereUploaded) {
    auto a = addDevice();
    const std::string note = a->createNote("gone long ago");
    a->deleteNote(note, daysAgo(DateTime::nowUtc(), 31));
    ASSERT_TRUE(isSuccess(a->sync()));  // uploads the tombstone
    EXPECT_TRUE(a->noteDeleted(note));
    ASSERT_TRUE(isSuccess(a->sync()));  // now older than the stored upload cursor
    // Counts deleted rows too, so 0 means the tombstone was physically removed and not merely
    // hidden.
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM thoughts"), 0);
}

TEST(SyncCursors, OverlapAndAdvanceRules) {
    const DateTime now = DateTime::utcFrom(2026, 5, 1, 12);
    const auto s = [](std::int64_t seconds) { return Duration(seconds * 1'000'000); };
    EXPECT_FALSE(cursorWithOverlap(std::nullopt, now));
    // The download window reaches back 120 seconds before the cursor: 10 seconds ago becomes 130
    // seconds ago. A future cursor is first brought back to now, giving 120.
    EXPECT_EQ(cursorWithOverlap(now.subtract(s(10)), now), now.subtract(s(130)));
    EXPECT_EQ(cursorWithOverlap(now.add(s(3600)), now), now.subtract(s(120)));  // future: now
    EXPECT_EQ(cursorWithOverlap(DateTime::utcFrom(10000, 1, 1), now), now.subtract(s(120)));

    EXPECT_FALSE(advanceTimeCursor(std::nullopt, std::nullopt));
    // A pass that saw no rows leaves the cursor where it was, without the extra microsecond.
    EXPECT_EQ(advanceTimeCursor(now, std::nullopt), now);
    // The later of the stored and the seen time wins, plus one microsecond, so the row at exactly
    // that time is not picked up again. In the next case the seen time is 10 seconds older, so the
    // stored one is advanced.
    EXPECT_EQ(advanceTimeCursor(now, now.add(s(10))), now.add(s(10)).add(Duration(1)));
    EXPECT_EQ(advanceTimeCursor(now, now.subtract(s(10))), now.add(Duration(1)));
}

TEST(SyncCursors, FailedRowsHoldBothDownloadCursors) {
    const DateTime stored = DateTime::utcFrom(2026, 5, 1);
    SyncPassMetrics m;
    m.maxDownloadedServerSeq = 30;
    m.maxDownloadedUpdatedAt = stored.add(Duration(60'000'000));
    SyncSuccess imported;
    imported.failedRows = 1;
    imported.earliestFailedUpdatedAt = stored.add(Duration(20'000'000));
    imported.earliestFailedServerSeq = 12;
    m.accountFailedRows(imported);
    // The highest sequence seen was 30, but row 12 failed, so the cursor stops at 11 and the next
    // download starts with row 12 again.
    EXPECT_EQ(nextDownloadSequence(5, m), 11);
    EXPECT_EQ(nextDownloadSequence(20, m), 20);  // never moves back
    // The time cursor stops at the failed row's own time, 20 seconds in, instead of moving to the
    // newest row at 60 seconds.
    EXPECT_EQ(nextDownloadTimeCursor(stored, m), stored.add(Duration(20'000'000)));
    EXPECT_EQ(nextDownloadSequence(std::nullopt, SyncPassMetrics{}), std::nullopt);
}

TEST(SyncQuotaBlockTest, KindsAreKeptInOrderAndClearedByLocalChanges) {
    const kestrova::testing::TempDir temp;
    const auto dir = temp.path();
    PreferencesStore store(dir);
    SyncQuotaBlock block([&store] { return &store; });
    block.block(SyncQuotaKind::files);
    block.block(SyncQuotaKind::notes);
    // Files was blocked first, yet notes is listed first: the stored order is fixed and does not
    // depend on the order of the calls.
    EXPECT_EQ(store.getStringList(kQuotaBlockedKey), (std::vector<std::string>{"notes", "files"}));
    block.markDeletesHeld();
    // A change to a note lifts only the notes block, and with it the mark for held deletions; the
    // files block waits for a media change.
    block.clearForLocalChange("thoughts");
    EXPECT_EQ(store.getStringList(kQuotaBlockedKey), std::vector<std::string>{"files"});
    EXPECT_FALSE(block.deletesHeld());
    block.clearForLocalChange("media_assets");
    // Clearing the last kind removes the key itself instead of storing an empty list.
    EXPECT_FALSE(store.containsKey(kQuotaBlockedKey));
    // With no preferences store a block cannot be recorded, so the call does nothing and the kind
    // reads as not blocked.
    SyncQuotaBlock none([] { return static_cast<PreferencesStore*>(nullptr); });
    none.block(SyncQuotaKind::notes);
    EXPECT_FALSE(none.isBlocked(SyncQuotaKind::notes));
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing

namespace kestrova::cloud_sync::testing {
namespace {

using TableCatchUp = SyncEngineTest;

// A first (full) download records every catch-up key without fetching; a key that is new to a
// device with cursors makes the next pass fetch its table once.
TEST_F(TableCatchUp, KeysAreRecordedOnceAndANewKeyFetchesItsTable) {
    auto a = addDevice();
    a->createNote("n");
    ASSERT_TRUE(isSuccess(a->sync()));
    const auto keys = a->preferences->getStringList(kTableCatchUpKey);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->size(), 5U);
    // Cuts the record down to two entries while the cursors from the first pass stay, which makes
    // the other keys look new to this device.
    a->preferences->setStringList(kTableCatchUpKey, {"ai_memory_entries", "ai_skills"});
    ASSERT_TRUE(isSuccess(a->sync()));  // has cursors: fetches the missing tables, records them
    // Back to five means the missing keys were added without repeating the two that were there.
    EXPECT_EQ(a->preferences->getStringList(kTableCatchUpKey)->size(), 5U);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
