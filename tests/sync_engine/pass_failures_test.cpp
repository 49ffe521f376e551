// How a pass meets the backend's refusals and the user's mistakes: quota, an expired session,
// a wrong encryption password, and rows that cannot be read.
#include "services/backend/backend_client.h"
#include "services/encryption/sync_row_crypto.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using PassFailures = SyncEngineTest;

TEST_F(PassFailures, NotesQuotaRefusalBlocksAndAManualPassTriesAgain) {
    auto a = addDevice();
    auto switches = server->switches();
    switches.rowQuota = 2;
    server->setSwitches(switches);
    for (const char* body : {"one", "two", "three"}) {
        a->createNote(body);
    }
    const SyncResult refused = a->sync(SyncActivitySource::auto_);
    ASSERT_TRUE(std::holds_alternative<SyncError>(refused)) << describe(refused);
    EXPECT_EQ(std::get<SyncError>(refused).message, "QUOTA_EXCEEDED");
    EXPECT_EQ(std::get<SyncError>(refused).code, SyncErrorCode::quotaExceeded);
    EXPECT_EQ(lastSyncStatus(*a), "error:QUOTA_EXCEEDED: notes");
    EXPECT_TRUE(a->orchestrator->quotaBlock().isBlocked(SyncQuotaKind::notes));
    ASSERT_FALSE(a->indicator->issues.empty());
    EXPECT_EQ(a->indicator->issues.back(), std::make_pair(std::string(kNotesLimitMessage), true));

    // Space freed on the backend: the user's own pass clears the block and sends the rest.
    switches.rowQuota.reset();
    server->setSwitches(switches);
    const SyncResult retried = a->sync(SyncActivitySource::manual);
    ASSERT_TRUE(isSuccess(retried)) << describe(retried);
    EXPECT_FALSE(a->orchestrator->quotaBlock().isBlocked(SyncQuotaKind::notes));
    auto b = addDevice();
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE deleted = 0"), 3);
}

TEST_F(PassFailures, WhileBlockedOnlyDeletionsAreOffered) {
    auto a = addDevice();
    const std::string kept = a->createNote("kept");
    ASSERT_TRUE(isSuccess(a->sync()));
    a->orchestrator->quotaBlock().block(SyncQuotaKind::notes);
    a->createNote("new while full");
    a->deleteNote(kept, DateTime::nowUtc().add(Duration(3'000'000)));
    const SyncResult result = a->sync(SyncActivitySource::auto_);
    EXPECT_EQ(std::get<SyncError>(result).message, "QUOTA_EXCEEDED");
    auto b = addDevice();
    ASSERT_TRUE(isSuccess(b->sync()));
    // "kept" went up live before; only its tombstone can have taken it away.
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE deleted = 0"), 0);
}

TEST_F(PassFailures, AnExpiredSessionIsRefreshedOnceAndThePassRunsAgain) {
    auto a = addDevice();
    a->createNote("after refresh");
    auto switches = server->switches();
    switches.expireNextTokenUses = 1;
    server->setSwitches(switches);
    const SyncResult result = a->sync();
    ASSERT_TRUE(isSuccess(result)) << describe(result);
    EXPECT_EQ(std::get<SyncSuccess>(result).message, "Downloaded 0 rows, uploaded 1 rows");

    // Still refused after the one refresh: the user must sign in again.
    switches.expireAllTokens = true;
    server->setSwitches(switches);
    const SyncResult expired = a->sync();
    ASSERT_TRUE(std::holds_alternative<SyncError>(expired));
    EXPECT_EQ(std::get<SyncError>(expired).message, "SESSION_EXPIRED");
    EXPECT_EQ(std::get<SyncError>(expired).code, SyncErrorCode::sessionExpired);
    EXPECT_FALSE(a->indicator->reauth.empty());
}

TEST_F(PassFailures, AWrongPasswordIsClearedAndTheCursorsStay) {
    auto a = addDevice();
    a->createNote("secret");
    ASSERT_TRUE(isSuccess(a->sync()));
    auto b = addDevice();
    b->password = "not the same words";
    wait(b->passwords->savePassword(b->password));
    const SyncResult result = b->sync();
    ASSERT_TRUE(std::holds_alternative<SyncError>(result)) << describe(result);
    EXPECT_EQ(std::get<SyncError>(result).message, "WRONG_PASSWORD");
    EXPECT_EQ(std::get<SyncError>(result).code, SyncErrorCode::wrongPassword);
    EXPECT_FALSE(wait(b->passwords->hasPassword()));
    EXPECT_EQ(lastSyncStatus(*b), "error:WRONG_PASSWORD");
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM sync_metadata WHERE last_sync_seq IS NULL"), 1);

    b->password = a->password;
    const SyncResult again = b->sync();
    ASSERT_TRUE(isSuccess(again)) << describe(again);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE body = 'secret'"), 1);
}

TEST_F(PassFailures, DamagedRowsNeverCostACorrectPassword) {
    auto a = addDevice();
    wait(a->passwords->savePassword(a->password));
    ASSERT_TRUE(isSuccess(a->sync()));  // agrees on the salt
    const std::string user = a->client->auth().currentSession()->user.id;
    // A row whose cipher fields are not what the cipher writes: unreadable, not a key mismatch.
    wait(a->client->rpc("upsert_sync_rows_cas",
                        backend::Json{{"p_rows", backend::Json::array({backend::Json{
                                                     {"table_name", "thoughts"},
                                                     {"row_id", "broken"},
                                                     {"encrypted_data", "QQ=="},
                                                     {"nonce", "Tg=="},
                                                     {"auth_tag", "VA=="},
                                                     {"updated_at", "2026-01-01T00:00:00.000Z"},
                                                     {"deleted", false},
                                                     {"row_version", 1},
                                                     {"base_version", 0},
                                                     {"last_writer_device_id", "device-x"},
                                                     {"user_id", user}}})}}));
    auto b = addDevice();
    wait(b->passwords->savePassword(b->password));
    const SyncResult result = b->sync();
    ASSERT_TRUE(std::holds_alternative<SyncError>(result)) << describe(result);
    EXPECT_NE(std::get<SyncError>(result).code, SyncErrorCode::wrongPassword);
    EXPECT_TRUE(wait(b->passwords->hasPassword()));
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing

namespace kestrova::cloud_sync::testing {
namespace {

// A row that the import refuses every time holds the cursors for a few passes, then is parked
// and counted, and the rows after it are no longer downloaded again and again.
TEST_F(PassFailures, ARowThatNeverImportsIsParkedAfterThreePasses) {
    auto a = addDevice();
    wait(a->passwords->savePassword(a->password));
    ASSERT_TRUE(isSuccess(a->sync()));
    const services::Bytes key = wait(a->passwords->getOrDeriveKey(a->password));
    // A note without the body every note must have: it decrypts but never imports.
    const SyncRow bad("thoughts", "no-body", Json{{"createdAt", "2026-01-01T00:00:00.000Z"}},
                      DateTime::utcFrom(2026, 1, 1), false, 1, std::string("device-x"));
    auto sealed = services::encryptSyncRows(key, {bad}).rows;
    ASSERT_EQ(sealed.size(), 1U);
    ASSERT_FALSE(wait(a->gateway->uploadRows(sealed)).applied.empty());
    a->createNote("after the bad row");
    ASSERT_TRUE(isSuccess(a->sync()));

    auto b = addDevice();
    std::vector<std::string> messages;
    for (int pass = 0; pass < 4; ++pass) {
        const SyncResult result = b->sync();
        ASSERT_TRUE(isSuccess(result)) << describe(result);
        messages.push_back(std::get<SyncSuccess>(result).message);
    }
    EXPECT_NE(messages[1], messages.back());  // held: the bad row came again
    EXPECT_EQ(b->orchestrator->parkedRowCount(), 1);
    EXPECT_EQ(messages.back(), "Downloaded 0 rows, uploaded 0 rows");
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE body = 'after the bad row'"), 1);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
