/*
 * Checks how a database gets and keeps its device identity. ensureSyncMetadata and getDeviceId
 * both work from the sync_metadata table: an empty table gets a row with a new id, and several
 * rows are reduced to one. The id lives in that row, so it survives reopening the file and changes
 * when the row is deleted. The remaining tests cover updates of the upload cursor and the
 * conversion of times to UTC.
 */
#include "db/tables/sync_metadata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ai_sync_test_db.h"
#include "core/text/regex.h"

namespace kestrova::db {
namespace {

using SyncMetadataTest = testing::AiSyncDbTest;

// Expects "device-" followed by a lower-case version 4 UUID: the third group starts with 4 and the
// fourth with 8, 9, a or b. The pattern is static, so it is compiled once.
bool isDeviceId(const std::string& id) {
    static const text::Regex shape(
        "^device-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return shape.matches(id);
}

TEST_F(SyncMetadataTest, EmptyTableGetsOneRowWithANewDeviceIdAndStatusNever) {
    const SyncMetadataData row = wait(ensureSyncMetadata(db));
    EXPECT_TRUE(isDeviceId(row.deviceId)) << row.deviceId;
    EXPECT_EQ(row.lastSyncStatus, "never");
    EXPECT_FALSE(row.lastSyncAt);
    EXPECT_FALSE(row.lastUploadAt);

    // The second call must find the row and return it unchanged; the count below confirms that no
    // further row was added.
    EXPECT_EQ(wait(ensureSyncMetadata(db)), row);
    EXPECT_EQ(wait(getDeviceId(db)), row.deviceId);
    EXPECT_EQ(query("SELECT id FROM sync_metadata").size(), 1U);
}

TEST_F(SyncMetadataTest, DeviceIdIsReadAfreshSoADeletedRowGivesANewIdentity) {
    const std::string first = wait(getDeviceId(db));
    // Deletes the row behind the code's back. An id remembered in memory would make the last check
    // return the old identity.
    exec("DELETE FROM sync_metadata");
    const SyncMetadataData recreated = wait(ensureSyncMetadata(db));
    EXPECT_NE(recreated.deviceId, first);
    EXPECT_TRUE(isDeviceId(recreated.deviceId));
    EXPECT_EQ(recreated.lastSyncStatus, "never");
    EXPECT_EQ(wait(getDeviceId(db)), recreated.deviceId);
}

TEST(SyncMetadataFileTest, DeviceIdPersistsAcrossReopening) {
    // Reopening needs a real file, since an in-memory database ends with its connection. The UUID
    // in the directory name keeps parallel runs apart.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kestrova-sync-metadata-" + AppDatabase::generateUuid());
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "db.sqlite").string();
    std::string first;
    {
        AppDatabase db(path);
        first = runUntilComplete(getDeviceId(db));
        // The close is waited for before the object is destroyed, so the second AppDatabase starts
        // from what is on disk.
        runUntilComplete(db.close());
    }
    {
        AppDatabase db(path);
        EXPECT_EQ(runUntilComplete(getDeviceId(db)), first);
        runUntilComplete(db.close());
    }
    std::filesystem::remove_all(dir);
}

// Describes a table with several metadata rows and the one that must survive: the first in id
// order with either cursor set or, if none has one, the row with the lowest id.
struct DedupeCase {
    const char* name;
    // Per row, in id order: the download and upload cursors (seconds) or nothing.
    std::vector<std::pair<std::optional<int>, std::optional<int>>> cursors;
    std::size_t keptRow;  // 0-based
};

class SyncMetadataDedupeTest : public testing::AiSyncDbTest,
                               public ::testing::WithParamInterface<DedupeCase> {};

TEST_P(SyncMetadataDedupeTest, KeepsTheFirstRowThatHasSynced) {
    std::vector<std::string> deviceIds;
    for (const auto& [download, upload] : GetParam().cursors) {
        // The number is the vector's size before the push, so the rows are called device-0,
        // device-1 and so on, matching the 0-based keptRow.
        deviceIds.push_back("device-" + std::to_string(deviceIds.size()));
        insertRaw(
            "INSERT INTO sync_metadata (device_id, last_sync_at, last_upload_at) VALUES (?, ?, ?)",
            {deviceIds.back(), download ? SqlValue(std::int64_t{*download}) : SqlValue(nullptr),
             upload ? SqlValue(std::int64_t{*upload}) : SqlValue(nullptr)});
    }
    // Asked for the device id first (a save's question), the duplicates are resolved the same.
    EXPECT_EQ(wait(getDeviceId(db)), deviceIds[GetParam().keptRow]);
    const SyncMetadataData kept = wait(ensureSyncMetadata(db));
    EXPECT_EQ(kept.deviceId, deviceIds[GetParam().keptRow]);
    // The ids of a fresh table start at 1, so keptRow 1 means id 2.
    EXPECT_EQ(kept.id, static_cast<std::int64_t>(GetParam().keptRow) + 1);
    const auto rows = query("SELECT device_id FROM sync_metadata");
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(std::get<std::string>(rows[0]["device_id"]), kept.deviceId);
    EXPECT_EQ(wait(getDeviceId(db)), kept.deviceId);
}

// FirstWithEitherCursorWins shows that order counts, not recency: the second row, with download
// cursor 50, is kept although the third has the later upload cursor 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncMetadataDedupeTest,
    ::testing::Values(DedupeCase{"OnlySecondUploaded", {{{}, {}}, {{}, 100}, {{}, {}}}, 1},
                      DedupeCase{"NoneSyncedKeepsLowestId", {{{}, {}}, {{}, {}}}, 0},
                      DedupeCase{"FirstWithEitherCursorWins", {{{}, {}}, {50, {}}, {{}, 100}}, 1},
                      DedupeCase{"SyncedRowAfterUnsynced", {{{}, {}}, {{}, {}}, {10, 20}}, 2}),
    [](const ::testing::TestParamInfo<DedupeCase>& info) { return std::string(info.param.name); });

TEST_F(SyncMetadataTest, AbsentSlotKeepsTheUploadCursorAndPresentNullClearsIt) {
    const SyncMetadataData row = wait(ensureSyncMetadata(db));
    const SyncMetadataTable& table = db.syncMetadata();
    const DateTime cursor = DateTime::fromSeconds(1700000000);
    wait(db.update(table, SyncMetadataCompanion{.lastUploadAt = cursor}, table.id.equals(row.id)));
    // This companion names the status alone. If absent slots were written as null, a status update
    // like this would erase the upload cursor; clearing it takes the explicit nullopt used below.
    wait(db.update(table, SyncMetadataCompanion{.lastSyncStatus = "success"},
                   table.id.equals(row.id)));
    EXPECT_EQ(wait(ensureSyncMetadata(db)).lastUploadAt, cursor.toLocal());
    wait(db.update(table, SyncMetadataCompanion{.lastUploadAt = std::nullopt},
                   table.id.equals(row.id)));
    EXPECT_FALSE(wait(ensureSyncMetadata(db)).lastUploadAt);
}

TEST(UtcDateTimeOrNullTest, SameInstantInUtc) {
    // The 123 milliseconds show that the conversion keeps fractions of a second, and the check on
    // epochMicros that it changes the zone and not the instant.
    const DateTime local = DateTime::fromMillis(1700000000123);
    const auto utc = utcDateTimeOrNull(local);
    ASSERT_TRUE(utc);
    EXPECT_TRUE(utc->utc);
    EXPECT_EQ(utc->epochMicros, local.epochMicros);
    EXPECT_EQ(utcDateTimeOrNull(local.toUtc()), local.toUtc());
    EXPECT_FALSE(utcDateTimeOrNull(std::nullopt));
}

}  // namespace
}  // namespace kestrova::db
