// Rows in the cloud sealed with another key (a device that used another password): a key that has
// opened rows of the account keeps its password when a later pass can open none of them, also
// across a restart, while a key that never opened anything is still told it is wrong.
#include <algorithm>

#include "services/encryption/aes_gcm.h"
#include "services/encryption/sync_row_crypto.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

class ForeignKeyRows : public SyncEngineTest {
  protected:
    enum class Between { nothing, restart, passwordTypedAgain };
    void expectPasswordKeptOverTwoPasses(Between between);
};

constexpr const char* kForeignIssue =
    "Some synced items were saved with a different encryption password and could not be opened.";

// `count` well-formed note rows sealed with a random key, written to the cloud through `d`.
void uploadForeignRows(SyncDevice& d, int count) {
    std::vector<SyncRow> rows;
    const DateTime now = DateTime::nowUtc();
    for (int i = 0; i < count; ++i) {
        rows.emplace_back("thoughts", "foreign-" + std::to_string(i),
                          Json::object({{"body", "elsewhere"}}), now, false, 1, "elsewhere");
    }
    const auto sealed =
        services::encryptSyncRows(services::secureRandomBytes(services::kAesKeyLength), rows);
    ASSERT_EQ(sealed.rows.size(), rows.size());
    const auto written = wait(d.gateway->uploadRows(sealed.rows, {}));
    ASSERT_EQ(written.applied.size(), rows.size());
}

bool reported(const SyncDevice& d, const std::string& issue) {
    return std::any_of(d.indicator->issues.begin(), d.indicator->issues.end(),
                       [&](const auto& entry) { return entry.first == issue; });
}

void ForeignKeyRows::expectPasswordKeptOverTwoPasses(Between between) {
    auto a = addDevice();
    a->createNote("mine");
    ASSERT_TRUE(isSuccess(a->sync()));
    uploadForeignRows(*a, 5);

    auto b = addDevice();
    wait(b->passwords->savePassword(b->password));
    const SyncResult first = b->sync();
    ASSERT_TRUE(isSuccess(first)) << describe(first);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE body = 'mine'"), 1);
    if (between == Between::restart) {
        b->restartEngine();
    } else if (between == Between::passwordTypedAgain) {
        // Signed out of the password and back in with the same one: the same key, still known.
        wait(b->passwords->clearPassword());
        wait(b->passwords->savePassword(b->password));
    }

    // The cursor stayed before the foreign rows: this pass downloads them alone.
    const SyncResult second = b->sync();
    ASSERT_TRUE(isSuccess(second)) << describe(second);
    EXPECT_EQ(std::get<SyncSuccess>(second).message, "Downloaded 5 rows, uploaded 0 rows");
    EXPECT_TRUE(wait(b->passwords->hasPassword()));
    EXPECT_EQ(wait(b->passwords->getOrDeriveKey()).size(), services::kAesKeyLength);
    EXPECT_TRUE(reported(*b, kForeignIssue));
    EXPECT_TRUE(b->indicator->reauth.empty());
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE body = 'elsewhere'"), 0);
    // Still held before them, for a pass that can open them one day.
    std::optional<std::int64_t> firstForeign;
    for (const auto& row : wait(a->gateway->downloadRowsSince({}, std::nullopt)).rows) {
        if (row.rowId.rfind("foreign-", 0) == 0 && row.serverSeq) {
            firstForeign = std::min(firstForeign.value_or(*row.serverSeq), *row.serverSeq);
        }
    }
    ASSERT_TRUE(firstForeign.has_value());
    EXPECT_LT(b->count("SELECT COALESCE(last_sync_seq, -1) FROM sync_metadata"), *firstForeign);
}

TEST_F(ForeignKeyRows, AKeyThatOpenedRowsKeepsItsPasswordWhenTheRestOpenNowhere) {
    expectPasswordKeptOverTwoPasses(Between::nothing);
}

TEST_F(ForeignKeyRows, AKeyThatOpenedRowsIsStillKnownGoodAfterARestart) {
    expectPasswordKeptOverTwoPasses(Between::restart);
}

TEST_F(ForeignKeyRows, TheSamePasswordTypedAgainIsStillKnownGood) {
    expectPasswordKeptOverTwoPasses(Between::passwordTypedAgain);
}

TEST_F(ForeignKeyRows, AKeyThatNeverOpenedARowIsStillTheWrongPassword) {
    auto a = addDevice();
    ASSERT_TRUE(isSuccess(a->sync()));
    uploadForeignRows(*a, 5);
    auto fresh = addDevice();
    wait(fresh->passwords->savePassword(fresh->password));
    const SyncResult result = fresh->sync();
    ASSERT_TRUE(std::holds_alternative<SyncError>(result)) << describe(result);
    EXPECT_EQ(std::get<SyncError>(result).code, SyncErrorCode::wrongPassword);
    EXPECT_FALSE(wait(fresh->passwords->hasPassword()));
    EXPECT_FALSE(reported(*fresh, kForeignIssue));
}

TEST_F(ForeignKeyRows, AnotherPasswordOnADeviceWhoseOldKeyOpenedRowsIsStillWrong) {
    auto a = addDevice();
    a->createNote("first");
    ASSERT_TRUE(isSuccess(a->sync()));
    auto b = addDevice();
    wait(b->passwords->savePassword(b->password));
    ASSERT_TRUE(isSuccess(b->sync()));

    // The device's new password opens none of the rows written since: it is not the key that
    // was known good, so it is rejected.
    a->createNote("second");
    ASSERT_TRUE(isSuccess(a->sync()));
    b->password = "a different password";
    wait(b->passwords->savePassword(b->password));
    const SyncResult result = b->sync();
    ASSERT_TRUE(std::holds_alternative<SyncError>(result)) << describe(result);
    EXPECT_EQ(std::get<SyncError>(result).code, SyncErrorCode::wrongPassword);
    EXPECT_FALSE(wait(b->passwords->hasPassword()));
    EXPECT_EQ(lastSyncStatus(*b), "error:WRONG_PASSWORD");
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
