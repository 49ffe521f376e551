/*
 * Checks the queue of changes waiting for upload, whose key is the table name together with the
 * row id, so it holds at most one entry per row. queue() upserts and thereby replaces an older
 * change, while a plain insert of the same key fails. The other tests cover a missing required
 * value, updates with absent and null slots, and the names used in the row forms. change()
 * supplies complete entries for them to vary.
 */
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "ai_sync_test_db.h"
#include "db/query/errors.h"

namespace kestrova::db {
namespace {

class SyncOutboxTest : public testing::AiSyncDbTest {
  protected:
    // What the sync engine queues: every column slot present.
    SyncOutboxCompanion change(std::string table, std::string rowId, std::string data,
                               std::optional<std::string> lastError = std::nullopt) {
        // One reading of the clock serves both queuedAt and nextAttemptAt, so a new entry is due
        // from the moment it is queued.
        const DateTime now = DateTime::nowUtc();
        return SyncOutboxCompanion::insert(
            std::move(table), std::move(rowId), std::move(data),
            "bm9uY2U=", "dGFnKw==", DateTime::fromSeconds(1700000000, true),
            {.deleted = false,
             .rowVersion = std::int64_t{3},
             .baseVersion = std::int64_t{2},
             .lastWriterDeviceId = std::string("device-a"),
             .queuedAt = now,
             .nextAttemptAt = now,
             .attemptCount = std::int64_t{0},
             .lastError = std::move(lastError)});
    }
    void queue(const SyncOutboxCompanion& row) { wait(db.upsert(db.syncOutbox(), row)); }
    std::vector<SyncOutboxData> rows() { return wait(db.select(db.syncOutbox())); }
};

TEST_F(SyncOutboxTest, ANewerChangeReplacesTheQueuedOneInPlace) {
    queue(change("thoughts", "r1", "b2xk"));
    // Puts the entry into the state after failed uploads: four attempts, an error and a later next
    // attempt.
    exec(
        "UPDATE sync_outbox SET attempt_count = 4, last_error = 'QUOTA_EXCEEDED', "
        "next_attempt_at = next_attempt_at + 600");
    // Since change() fills each slot, this upsert also resets the attempt count to 0 and writes
    // null over the error. With those slots absent, the new change would inherit the old one's
    // failures.
    queue(change("thoughts", "r1", "bmV3+/8="));
    // The same row id under another table is a different key, so this adds a second entry.
    queue(change("rivers", "r1", "b3RoZXI="));

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2U);
    EXPECT_EQ(stored[0].tableNameValue, "thoughts");
    EXPECT_EQ(stored[0].encryptedData, "bmV3+/8=");  // base64 kept byte for byte
    EXPECT_EQ(stored[0].nonce, "bm9uY2U=");
    EXPECT_EQ(stored[0].authTag, "dGFnKw==");
    EXPECT_EQ(stored[0].attemptCount, 0);
    EXPECT_FALSE(stored[0].lastError);
    EXPECT_EQ(stored[1].tableNameValue, "rivers");
}

TEST_F(SyncOutboxTest, PlainInsertOfTheSameRowFailsOnThePrimaryKey) {
    wait(db.insert(db.syncOutbox(), change("thoughts", "r1", "YQ==")));
    try {
        wait(db.insert(db.syncOutbox(), change("thoughts", "r1", "Yg==")));
        // Reached only if the insert did not throw, so a missing error fails the test instead of
        // passing unnoticed.
        ADD_FAILURE() << "accepted";
    } catch (const SqliteException& e) {
        // The extended code separates a primary key conflict from other constraint failures, which
        // share the plain SQLITE_CONSTRAINT code.
        EXPECT_EQ(e.extendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
    }
}

TEST_F(SyncOutboxTest, MissingAuthTagIsReportedUnderItsMemberName) {
    SyncOutboxCompanion row = change("thoughts", "r1", "YQ==");
    // Absent means that no value was given, which differs from null. The insert is rejected with
    // InvalidDataError instead of an SQLite exception, and the table stays empty.
    row.authTag = ColumnValue<std::string>::absent();
    try {
        wait(db.insert(db.syncOutbox(), row));
        ADD_FAILURE() << "accepted";
    } catch (const InvalidDataError& e) {
        // The whole line is compared, including the bullet and the line break, so a change in the
        // wording of the message shows up here.
        EXPECT_NE(std::string(e.what()).find("• authTag: This value was required, but isn't "
                                             "present\n"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(rows().empty());
}

TEST_F(SyncOutboxTest, AbsentLastErrorKeepsItAndPresentNullClearsIt) {
    queue(change("thoughts", "r1", "YQ==", "QUOTA_EXCEEDED"));
    const auto& table = db.syncOutbox();
    // Both parts of the key are needed to address one entry; the row id alone could match changes
    // of other tables.
    const auto where = table.tableNameValue.equals("thoughts") && table.rowId.equals("r1");
    wait(db.update(table, SyncOutboxCompanion{.attemptCount = std::int64_t{1}}, where));
    EXPECT_EQ(rows()[0].lastError, "QUOTA_EXCEEDED");
    // nullopt fills the slot with a present null, so the column is written, in contrast to the
    // update above, which left lastError out.
    wait(db.update(table, SyncOutboxCompanion{.lastError = std::nullopt}, where));
    EXPECT_FALSE(rows()[0].lastError);
}

TEST_F(SyncOutboxTest, RowFormsUseTheTableNameValueMember) {
    queue(change("thoughts", "r1", "YQ=="));
    const Json json = rows()[0].toJson();
    // JSON uses the member name and the column map the SQL name for the same first field, so the
    // two forms can't be read with one set of keys.
    EXPECT_EQ(json.begin().key(), "tableNameValue");
    EXPECT_TRUE(json["lastError"].is_null());
    EXPECT_EQ(rows()[0].toColumnMap(true).begin()->column, "table_name");

    const SyncConflictEvent event{7, "thoughts",   "r1",
                                  2, std::nullopt, DateTime::fromSeconds(1700000000)};
    const Json eventJson = event.toJson();
    EXPECT_TRUE(eventJson.contains("tableNameValue"));
    EXPECT_FALSE(eventJson.contains("tableName"));
    EXPECT_TRUE(event.toColumnMap(true).contains("table_name"));
    EXPECT_EQ(event.toColumnMap(true).size(), 5U);  // the null local copy is left out
}

}  // namespace
}  // namespace kestrova::db
