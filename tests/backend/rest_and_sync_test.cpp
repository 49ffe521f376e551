#include <gtest/gtest.h>

#include "backend_test_support.h"
#include "services/backend/backend_errors.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/sync_salt_coordinator.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::backend::testing {
namespace {

using RestTest = BackendTest;

// base is the version the writer believes the server holds, and 0 says that the row should not
// exist yet. The row offers base + 1 as its new version, so base 3 claims version 4. The owner is
// a parameter so that a test can send a row in another user's name.
Json casRow(const std::string& user, const std::string& table, const std::string& id,
            const std::string& updatedAt, std::int64_t base) {
    return Json{{"table_name", table},      {"row_id", id},
                {"encrypted_data", "QQ=="}, {"nonce", "Tg=="},
                {"auth_tag", "VA=="},       {"updated_at", updatedAt},
                {"deleted", false},         {"row_version", base + 1},
                {"base_version", base},     {"last_writer_device_id", "device-a"},
                {"user_id", user}};
}

// Keeps the order of the response, so comparing the result checks the sorting as well as the
// membership. The query has to select row_id.
std::vector<std::string> ids(const Json& rows) {
    std::vector<std::string> out;
    for (const Json& row : rows) {
        out.push_back(row["row_id"].get<std::string>());
    }
    return out;
}

TEST_F(RestTest, CompareAndSetStatuses) {
    auto d = signedUp("ed@example.com");
    const std::string user = d->client->auth().currentSession()->user.id;
    // Neither row exists yet. Row a expects that (base 0) and is inserted as version 1, while b
    // claims to follow version 3 and is refused. The outcomes come back one per row in input
    // order, and a refused row does not undo its neighbour.
    const Json first = wait(d->client->rpc(
        "upsert_sync_rows_cas",
        Json{{"p_rows",
              Json::array({casRow(user, "thoughts", "a", "2024-01-01T00:00:00.000Z", 0),
                           casRow(user, "thoughts", "b", "2024-01-01T00:00:00.000Z", 3)})}}));
    ASSERT_EQ(first.size(), 2U);
    EXPECT_EQ(first[0]["status"], "applied_insert");
    EXPECT_EQ(first[1]["status"], "conflict_insert_precondition");

    // Both entries build on version 1. The first raises a to version 2, so the second conflicts
    // although its time is later: the version decides here, not the time.
    const Json second = wait(d->client->rpc(
        "upsert_sync_rows_cas",
        Json{{"p_rows",
              Json::array({casRow(user, "thoughts", "a", "2024-01-02T00:00:00.000Z", 1),
                           casRow(user, "thoughts", "a", "2024-01-03T00:00:00.000Z", 1)})}}));
    EXPECT_EQ(second[0]["status"], "applied_update");
    EXPECT_EQ(second[1]["status"], "conflict_version_mismatch");
    // The conflict describes the row as the first entry of the same batch left it, so entries take
    // effect one after the other.
    EXPECT_EQ(second[1]["server_row_version"], 2);
    EXPECT_EQ(second[1]["server_updated_at"], "2024-01-02T00:00:00.000Z");

    // Row a is already stored, so with a quota of 1 the new row c is one too many. Starting from
    // the current switches leaves the others as they were.
    auto switches = server.switches();
    switches.rowQuota = 1;
    server.setSwitches(switches);
    const Json quota = wait(d->client->rpc(
        "upsert_sync_rows_cas",
        Json{{"p_rows",
              Json::array({casRow(user, "thoughts", "c", "2024-01-01T00:00:00.000Z", 0)})}}));
    EXPECT_EQ(quota[0]["status"], "rejected_quota_exceeded");
}

TEST_F(RestTest, FiltersOrderingAndTheKeysetCondition) {
    auto d = signedUp("fay@example.com");
    const std::string user = d->client->auth().currentSession()->user.id;
    Json rows = Json::array();
    // Row ids with the characters a keyset value must survive: quotes, commas, parentheses.
    for (const auto& [table, id, time] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"rivers", "r1", "2024-01-01T00:00:00.000Z"},
             {"thoughts", "t\"1,(x)", "2024-01-01T00:00:00.000Z"},
             {"thoughts", "t2", "2024-01-01T00:00:00.000Z"},
             {"thoughts", "t3", "2024-01-02T00:00:00.000123Z"}}) {
        rows.push_back(casRow(user, table, id, time, 0));
    }
    wait(d->client->rpc("upsert_sync_rows_cas", Json{{"p_rows", rows}}));

    // The rows were sent in one batch and numbered in that order from 1, so a sequence above 1
    // leaves out r1, and the limit of 2 cuts off t3.
    const Json bySeq = wait(d->client->from("sync_rows")
                                .select("*")
                                .eq("user_id", user)
                                .gt("server_seq", 1)
                                .order("server_seq", {true, false})
                                .limit(2)
                                .execute());
    EXPECT_EQ(ids(bySeq), (std::vector<std::string>{"t\"1,(x)", "t2"}));
    // Checks the JSON type: a flag sent as the number 0 would not pass.
    EXPECT_TRUE(bySeq[0]["deleted"].is_boolean());

    // Commas and parentheses are separators inside an or-filter, so each value has to be put in
    // filter form first; pasted in raw, this row id would break the expression apart.
    const std::string t = filterValueText("2024-01-01T00:00:00.000Z");
    const std::string n = filterValueText("thoughts");
    const std::string r = filterValueText("t\"1,(x)");
    // Selects what follows the cursor (time, table, id): a later time, or the same time and a
    // later table, or both the same and a later id. r1 fails because "rivers" sorts before
    // "thoughts", the cursor row is not greater than itself, t2 passes by its id and t3 by its
    // time. The sort columns must follow the same order as the condition, or paging would skip or
    // repeat rows.
    const Json afterCursor = wait(d->client->from("sync_rows")
                                      .select("row_id")
                                      .gte("updated_at", "2024-01-01T00:00:00.000Z")
                                      .orFilter("updated_at.gt." + t + ",and(updated_at.eq." + t +
                                                ",table_name.gt." + n + "),and(updated_at.eq." + t +
                                                ",table_name.eq." + n + ",row_id.gt." + r + ")")
                                      .order("updated_at", {true, false})
                                      .order("table_name", {true, false})
                                      .order("row_id", {true, false})
                                      .execute());
    EXPECT_EQ(ids(afterCursor), (std::vector<std::string>{"t2", "t3"}));

    // An id that matches nothing is left out of the result and raises no error.
    const Json listed = wait(d->client->from("sync_rows")
                                 .select("row_id")
                                 .in("row_id", {Json("r1"), Json("t3"), Json("nope")})
                                 .order("row_id")
                                 .execute());
    EXPECT_EQ(ids(listed), (std::vector<std::string>{"r1", "t3"}));
}

TEST_F(RestTest, EveryUserSeesOnlyTheirOwnRows) {
    auto ann = signedUp("gus@example.com");
    auto bob = signedUp("hal@example.com");
    const std::string annId = ann->client->auth().currentSession()->user.id;
    wait(ann->client->rpc("upsert_sync_rows_cas",
                          Json{{"p_rows", Json::array({casRow(annId, "thoughts", "a",
                                                              "2024-01-01T00:00:00Z", 0)})}}));
    // Reading another user's rows gives an empty list, not an error.
    EXPECT_TRUE(
        wait(bob->client->from("sync_rows").select("*").eq("user_id", annId).execute()).empty());
    // Writing into another user's rows is refused, by the table and by the procedure.
    try {
        wait(bob->client->from("sync_rows")
                 .insert(casRow(annId, "thoughts", "b", "2024-01-01T00:00:00Z", 0))
                 .execute());
        // Without this the test would pass when the insert goes through and nothing is thrown.
        FAIL();
    } catch (const PostgrestException& error) {
        // PostgreSQL's code for insufficient privilege.
        EXPECT_EQ(error.code(), "42501");
    }
    // Base 1 is the version the other user's row really has, so a version check alone would accept
    // the write and the refusal must come from ownership. The procedure reports it as a row status
    // where the table insert throws.
    const Json outcome = wait(bob->client->rpc(
        "upsert_sync_rows_cas",
        Json{
            {"p_rows", Json::array({casRow(annId, "thoughts", "a", "2024-01-01T00:00:00Z", 1)})}}));
    EXPECT_EQ(outcome[0]["status"], "rejected_forbidden");
}

TEST_F(RestTest, FaultSwitchesMapToTheErrorsTheClientHandles) {
    auto d = signedUp("ivy@example.com");
    standin::Switches switches;
    switches.missingCasProcedure = true;
    switches.missingColumns = {"server_seq"};
    server.setSwitches(switches);
    try {
        // An empty batch is enough, because PostgREST's PGRST202 says that the function itself was
        // not found.
        wait(d->client->rpc("upsert_sync_rows_cas", Json{{"p_rows", Json::array()}}));
        FAIL();
    } catch (const PostgrestException& error) {
        EXPECT_EQ(error.code(), "PGRST202");
    }
    try {
        wait(d->client->from("sync_rows").select("*").order("server_seq").execute());
        FAIL();
    } catch (const PostgrestException& error) {
        // PostgreSQL's code for an undefined column; the message must also name the column.
        EXPECT_EQ(error.code(), "42703");
        EXPECT_NE(std::string(error.what()).find("server_seq"), std::string::npos);
    }

    // Clears the earlier faults, so that expired tokens are the one cause left for the errors
    // below.
    switches = {};
    switches.expireAllTokens = true;
    server.setSwitches(switches);
    SupabaseSyncService sync(*d->client);
    try {
        wait(sync.readEncryptionSalt());
        FAIL();
    } catch (const cloud_sync::SessionExpiredException& error) {
        EXPECT_EQ(error.message(), "Your session expired. Please sign in again.");
    }
    // With no session left the exception type stays the same, but the message asks for a sign-in
    // and no longer speaks of an expired session.
    wait(d->client->auth().signOut());
    try {
        wait(sync.readEncryptionSalt());
        FAIL();
    } catch (const cloud_sync::SessionExpiredException& error) {
        EXPECT_EQ(error.message(), "Please sign in to continue syncing.");
    }
}

TEST_F(RestTest, ABackendWithoutTheProcedureOrVersionsTakesRowsByThePlainUpsert) {
    auto d = signedUp("jo@example.com");
    standin::Switches switches;
    switches.missingCasProcedure = true;
    switches.missingColumns = {"row_version"};
    server.setSwitches(switches);
    SupabaseSyncService sync(*d->client);
    // The day is what tells two uploads of the same row apart, as no base version is set.
    auto row = [](const std::string& id, int day) {
        cloud_sync::EncryptedSyncRow r;
        r.tableName = "thoughts";
        r.rowId = id;
        r.encryptedData = "QQ==";
        r.nonce = "Tg==";
        r.authTag = "VA==";
        r.updatedAt = DateTime::utcFrom(2024, 1, day);
        r.lastWriterDeviceId = "device-a";
        return r;
    };
    const UploadRowsResult first = wait(sync.uploadRows({row("a", 2), row("b", 2)}));
    EXPECT_EQ(first.uploadMode, "legacy_fallback");
    ASSERT_EQ(first.applied.size(), 2U);
    EXPECT_EQ(first.applied[0].status, "applied_legacy_upsert");
    EXPECT_TRUE(first.rejected.empty());

    // Against the times alone: the same row again is a replay, an older one is overtaken.
    const UploadRowsResult second = wait(sync.uploadRows({row("a", 2), row("b", 1), row("c", 1)}));
    EXPECT_EQ(second.uploadMode, "legacy_fallback");
    // Row a has the stored time and counts as applied, b is a day older than the stored copy and
    // conflicts, and c is new. The applied list skips b, so index 1 is c.
    ASSERT_EQ(second.applied.size(), 2U);
    EXPECT_EQ(second.applied[0].status, "applied_stale_replay");
    EXPECT_EQ(second.applied[1].status, "applied_legacy_upsert");
    ASSERT_EQ(second.conflicts.size(), 1U);
    EXPECT_EQ(second.conflicts[0].rowId, "b");
    // The status is the one the procedure uses for a version conflict, though only times were
    // compared.
    EXPECT_EQ(second.conflicts[0].status, "conflict_version_mismatch");
    // The switches are reset before reading back. Three rows show that the replay added no
    // duplicate and that the refused b kept its first upload.
    server.setSwitches({});
    const Json stored =
        wait(d->client->from("sync_rows").select("row_id").order("row_id").execute());
    EXPECT_EQ(ids(stored), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(RestTest, SessionCheckRecognisesExpiryInAnyCase) {
    const std::vector<std::pair<std::string, bool>> cases = {{"JWT EXPIRED", true},
                                                             {"Invalid JWT: bad signature", true},
                                                             {"invalid token", true},
                                                             {"Session expired", true},
                                                             {"connection refused", false}};
    for (const auto& [text, expired] : cases) {
        // A plain runtime_error carries nothing but its text, so recognition rests on the message.
        // An unrelated failure must pass without a throw.
        const auto error = std::make_exception_ptr(std::runtime_error(text));
        if (expired) {
            EXPECT_THROW(SupabaseSyncService::rethrowIfSessionExpired(error),
                         cloud_sync::SessionExpiredException)
                << text;
        } else {
            EXPECT_NO_THROW(SupabaseSyncService::rethrowIfSessionExpired(error)) << text;
        }
    }
}

// Runs both passes at once and returns their stats as (a, b). The pass of a is spawned and hands
// its result over through the completer; awaiting it before starting b would run them one after
// the other and there would be no race. Both coordinators must outlive the returned task.
Task<std::pair<services::SaltSyncStats, services::SaltSyncStats>> race(
    services::SyncSaltCoordinator& a, services::SyncSaltCoordinator& b) {
    Completer<services::SaltSyncStats> first;
    // Takes what it needs as parameters, which a coroutine keeps in its own frame; captures would
    // live in the closure object instead.
    auto run = [](services::SyncSaltCoordinator& coordinator,
                  Completer<services::SaltSyncStats> out) -> Task<void> {
        auto sync = coordinator.sync();
        out.complete(co_await std::move(sync));
    };
    spawn(run(a, first));
    auto second = b.sync();
    const auto statsB = co_await std::move(second);
    auto pending = first.future();
    const auto statsA = co_await std::move(pending);
    co_return std::make_pair(statsA, statsB);
}

TEST_F(RestTest, TwoDevicesRacingForTheSaltEndWithTheSameSalt) {
    auto one = signedUp("jo@example.com");
    // A second device on the same account with its own secret store, so equal salts at the end can
    // only have been agreed through the server.
    auto two = device();
    wait(two->client->auth().signInWithPassword("jo@example.com", "correct horse"));
    SupabaseSyncService syncOne(*one->client);
    SupabaseSyncService syncTwo(*two->client);
    services::EncryptionPasswordService passwordsOne(
        one->secrets, std::make_shared<services::KeyDerivationService>());
    services::EncryptionPasswordService passwordsTwo(
        two->secrets, std::make_shared<services::KeyDerivationService>());
    services::SyncSaltCoordinator a(syncOne, passwordsOne);
    services::SyncSaltCoordinator b(syncTwo, passwordsTwo);
    wait(race(a, b));
    const auto saltOne = one->secrets->peek(services::kEncryptionSaltKey);
    // Must come first: two devices without a salt would also compare equal.
    ASSERT_TRUE(saltOne);
    EXPECT_EQ(saltOne, two->secrets->peek(services::kEncryptionSaltKey));
    // The server has to hold the same salt too, or a further device would pick up a different one.
    EXPECT_EQ(wait(syncOne.readEncryptionSalt()).salt, saltOne);
    // Later passes only read.
    EXPECT_EQ(wait(b.sync()).writes, 0);
}

}  // namespace
}  // namespace kestrova::backend::testing
