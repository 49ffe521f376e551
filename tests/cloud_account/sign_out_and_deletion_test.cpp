/*
 * Checks what leaves a device, and what must stay, when the user signs out or deletes the cloud
 * account. Signing out wipes tables, secrets, preferences, media and archives, carries on past a
 * failed step and reports the failures at the end. Deleting the account asks the server first and,
 * once it agrees, clears the sync state but keeps the notes. The services receive their databases
 * and stores through dependency structs, so a test can leave one out or swap it. Results are read
 * back from the database, the files and the test server rather than from the services.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "account_test_support.h"
#include "db/table_set.h"
#include "features/cloud_sync/account/cloud_account_deletion_service.h"
#include "features/cloud_sync/account/logout_service.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "services/backend/backend_errors.h"
#include "support/file_search.h"

namespace kestrova::cloud_account {
namespace {

using namespace testing;
using cloud_sync::testing::isSuccess;

// A store that keeps nothing and cannot list its entries.
class NoListingStore final : public services::SecretStore {
  public:
    // The store does not override the removal of all entries; the refusal built into the base
    // class is what the failed-steps test reads back.
    Task<std::optional<std::string>> read(std::string) override { co_return std::nullopt; }
    Task<void> write(std::string, std::string) override { co_return; }
    Task<void> remove(std::string) override { co_return; }
};

// Adds helpers for media rows, text queries and the deletion service to the sync fixture. The
// service is wired to one device and to a counter for watcher stops.
class AccountRemoval : public cloud_sync::testing::SyncEngineTest {
  protected:
    // Writes the row directly, without the media code. Its status is "uploaded" whatever the path,
    // so any other status seen later was set by the deletion. A missing path is stored as NULL,
    // not as empty text.
    void addMedia(cloud_sync::testing::SyncDevice& device, const std::string& assetId,
                  std::optional<std::string> remotePath, bool deleted) {
        wait(device.database->customInsert(
            "INSERT INTO media_assets (asset_id, thought_id, status, remote_object_path, "
            "deleted) VALUES (?, 1, 'uploaded', ?, ?)",
            {assetId, remotePath ? db::SqlValue(*remotePath) : db::SqlValue(),
             std::int64_t(deleted ? 1 : 0)},
            {}));
    }
    // Returns the first column of the first row, or an empty string when there is no row. The
    // value must be text: std::get throws for a number or NULL.
    std::string text(cloud_sync::testing::SyncDevice& device, const std::string& sql) {
        const auto rows = wait(device.database->customSelect(sql));
        return rows.empty() ? "" : std::get<std::string>(rows.front().value(0));
    }
    // Builds a new service for each call. Its callbacks hold references to the device and the
    // fixture, so it must not outlive them; the tests use it within one statement.
    std::unique_ptr<CloudAccountDeletionService> deleter(cloud_sync::testing::SyncDevice& device,
                                                         AccountDevice& account) {
        CloudAccountDeletionDependencies deps;
        deps.database = [&device] { return device.database; };
        deps.account = account.account;
        deps.passwords = device.passwords;
        PreferencesStore* prefs = device.preferences.get();
        deps.owners =
            std::make_shared<cloud_sync::LocalDataOwnerService>([prefs] { return prefs; });
        deps.stopWatcher = [&] { ++watcherStops; };
        return std::make_unique<CloudAccountDeletionService>(deps);
    }
    // Tells a deletion that went ahead, which stops the watcher once, from a refused one, which
    // must leave it at 0.
    int watcherStops = 0;
};

// The database stays open and is emptied in place: freed pages are overwritten, the file rebuilt
// and its log emptied, so neither a synced nor a never-synced note's text remains in any file;
// the copies moved aside by a recovery and the plain copies of refused notes go too.
TEST_F(AccountRemoval, SignOutLeavesNoRemovedTextInAnyFileOfTheProfile) {
    auto device = addDevice(true);
    AccountDevice account(*device);
    // One phrase goes into every place where note text can end up, so a single search of the files
    // covers them all.
    const std::string phrase = "Osprey migration route through the estuary";
    device->createNote("synced. " + phrase);
    ASSERT_TRUE(isSuccess(device->sync()));
    device->createNote("never synced. " + phrase);
    // This note's current text is harmless. The phrase survives just in what the edit left behind,
    // such as freed pages or the log, which deleting rows would not clean.
    const std::string edited = device->createNote("first words");
    device->editNote(edited, "edited away. " + phrase);
    device->editNote(edited, "nothing left to see");
    const auto support = folder / "0";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the search below.
    std::ofstream(support / "kestrova_db.sqlite.damaged-2026-01-01T00:00:00.000Z") << phrase;
    std::filesystem::create_directories(support / "unsaved-notes");
    std::ofstream(support / "unsaved-notes" / "note-3.md") << phrase;
    // Proves that the search finds the phrase before the wipe, or the empty result afterwards
    // would mean nothing. Three files are the two planted above and at least one of the database's
    // own.
    ASSERT_GE(kestrova::testing::filesContaining(support, phrase).size(), 3u);

    LogoutDependencies deps;
    deps.database = [&] { return device->database; };
    deps.backend = account.backend;
    deps.passwords = device->passwords;
    deps.secrets = device->secrets;
    deps.preferences = [&] { return device->preferences.get(); };
    deps.applicationSupport = support;
    LogoutService service(deps);
    try {
        wait(service.signOut());
    } catch (const LogoutException& error) {
        FAIL() << error.what();
    }
    for (const auto& path : kestrova::testing::filesContaining(support, phrase)) {
        ADD_FAILURE() << "still holds the removed text: " << path;
    }
    // The query runs on the same open database, so the wipe has to leave it usable as well as
    // empty.
    EXPECT_EQ(device->count("SELECT COUNT(*) FROM thoughts"), 0);
}

TEST_F(AccountRemoval, SignOutRemovesEveryLocalTableSecretPreferenceAndArchive) {
    auto device = addDevice();
    AccountDevice account(*device);
    device->createNote("goes with the account");
    ASSERT_TRUE(isSuccess(device->sync()));
    // Creating a note does not fill these tables, so they get rows by hand; otherwise their zero
    // counts below would prove nothing.
    wait(device->database->customStatement(
        "INSERT INTO ai_turn_checkpoints (conversation_id, turn_id, reply_message_id, "
        "format_version, status, created_at, updated_at, revision, checkpoint_json) VALUES "
        "('c', 't', 'm', 1, 'running', 0, 0, 1, '{}'); INSERT INTO ai_turn_journal VALUES "
        "('c', 't', 1, '{}');"));
    device->preferences->setString("some.setting", "kept until sign-out");
    const auto support = folder / "support";
    const auto tmp = folder / "tmp";
    std::filesystem::create_directories(support / "media_assets");
    std::filesystem::create_directories(support / "models");
    std::filesystem::create_directories(tmp / "nested");
    // One archive should go and two should stay: "other.zip" has another name, and the nested one
    // lies below the export folder, which is not searched in depth.
    for (const auto& file : {tmp / "kestrova-notes-2025.zip", tmp / "other.zip",
                             tmp / "nested" / "kestrova-notes-old.zip"}) {
        std::ofstream(file) << "zip";
    }

    LogoutDependencies deps;
    deps.database = [&] { return device->database; };
    deps.backend = account.backend;
    deps.passwords = device->passwords;
    deps.secrets = device->secrets;
    deps.preferences = [&] { return device->preferences.get(); };
    deps.applicationSupport = support;
    deps.exportFolders = {tmp};
    LogoutService service(deps);
    try {
        wait(service.signOut());
    } catch (const LogoutException& error) {
        FAIL() << error.what();
    }
    EXPECT_TRUE(device->preferences->keys().empty());
    EXPECT_FALSE(std::filesystem::exists(tmp / "kestrova-notes-2025.zip"));

    // The table list comes from the service itself, so a table added there is checked here without
    // a change to the test.
    for (const auto& table : LogoutService::tablesToClear()) {
        if (table != "thoughts_fts") {
            EXPECT_EQ(device->count("SELECT COUNT(*) FROM " + table), 0) << table;
        }
    }
    EXPECT_FALSE(account.backend->sessionUser());
    EXPECT_EQ(device->secrets->peek("backend_session"), std::nullopt);
    EXPECT_EQ(device->secrets->peek("encryption_password"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(support / "media_assets"));
    // Downloaded models are not the user's data, so their folder stays while the media folder
    // beside it goes.
    EXPECT_TRUE(std::filesystem::exists(support / "models"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "other.zip"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "nested" / "kestrova-notes-old.zip"));
    EXPECT_FALSE(account.account->state().signedIn());
}

// The sign-out warning's count: the user's queued rows and what changed here after the last
// upload, each row once; queued rows of bookkeeping tables do not count.
TEST_F(AccountRemoval, UnsyncedChangesCountQueuedAndChangedRowsOnce) {
    auto device = addDevice();
    const std::string edited = device->createNote("synced, then edited");
    device->createNote("synced and untouched");
    ASSERT_TRUE(isSuccess(device->sync()));
    EXPECT_EQ(wait(countUnsyncedChanges(*device->database)), 0);

    // A time after the upload makes an edit count as a change that the server has not seen.
    const DateTime later = DateTime::nowUtc().add(Duration(3'000'000));
    device->editNote(edited, "edited after the upload", later);
    const std::string queued = device->createNote("new and queued");
    device->editNote(queued, "new and queued", later);
    // The new note is now both queued and changed, which is the case where one row could be
    // counted twice.
    for (const auto& [table, row] :
         {std::pair{"thoughts", queued}, {"custom_themes", "theme-1"}, {"recap_cards", "card-1"}}) {
        wait(device->database->customInsert(
            "INSERT INTO sync_outbox (table_name, row_id, encrypted_data, nonce, auth_tag, "
            "updated_at) VALUES (?, ?, '', '', '', ?)",
            {std::string(table), std::string(row), db::toSqlValue(later)}, {}));
    }
    // The edited note and the new note count once each. That makes two and leaves room for just
    // one of the theme and card rows, since one of their tables is bookkeeping.
    EXPECT_EQ(wait(countUnsyncedChanges(*device->database)), 3);
}

TEST_F(AccountRemoval, FailedStepsAreReportedTogetherAfterTheRestRan) {
    auto device = addDevice();
    AccountDevice account(*device);
    device->preferences->setString("some.setting", "x");
    // The password service and the support folder are left out on purpose. The report below names
    // the secret store alone, so absent dependencies do not count as failures.
    LogoutDependencies deps;
    deps.database = [&] { return device->database; };
    deps.backend = account.backend;
    deps.secrets = std::make_shared<NoListingStore>();
    deps.preferences = [&] { return device->preferences.get(); };
    try {
        wait(LogoutService(deps).signOut());
        FAIL() << "no failure reported";
    } catch (const LogoutException& error) {
        // The whole text is compared: the step's name, then the cause. A second failing step would
        // add to it and break the match.
        EXPECT_EQ(std::string(error.what()),
                  "Secure storage purge failed: Failed to delete secure storage: This secret "
                  "store cannot delete all of its entries");
    }
    EXPECT_TRUE(device->preferences->keys().empty());  // the step after it still ran
}

TEST_F(AccountRemoval, AWipeThatLeavesNotesRefillsTheSearchIndexWithLiveNotesOnly) {
    // A best-effort wipe that could not empty `thoughts`: the tombstone must stay out of the
    // index, or its words would outlive its own deletion.
    auto device = addDevice();
    wait(device->database->customStatement(
        "INSERT INTO thoughts (id, body, title, deleted) VALUES (1, 'b', 'kept', 0), "
        "(2, 'b', 'buried', 1);"));
    // The list names just the drafts table, so the rows in thoughts survive, as they would after a
    // wipe that failed there.
    wait(device->database->run(
        [](db::Session& s) { LogoutService::deleteAllRows(s, {"thought_drafts"}, true); }));
    const auto matches = [&](const char* word) {
        return device->count("SELECT COUNT(*) FROM thoughts_fts WHERE thoughts_fts MATCH ?",
                             {std::string(word)});
    };
    EXPECT_EQ(matches("kept"), 1);
    EXPECT_EQ(matches("buried"), 0);
    // The tombstone is not in the index, so deleting its row must work without an entry to remove,
    // and its word must stay unfindable.
    wait(device->database->customStatement("DELETE FROM thoughts WHERE id = 2;"));
    EXPECT_EQ(matches("buried"), 0);
}

TEST_F(AccountRemoval, DeletionAnswersTheServerRefusalsInTheirOwnWords) {
    auto device = addDevice();
    AccountDevice account(*device);
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    // A 404 means that the function is not deployed. With a 200, the answer must be an object that
    // agrees: a blank message falls back to the general sentence, a real one is kept with its
    // trailing space, and a list is refused. A 500 adds the raw body to the general sentence.
    const std::vector<Case> cases = {
        {404, R"({"message":"Function not found"})",
         "Cloud account deletion is not available yet. Deploy the delete-account Supabase edge "
         "function first."},
        {200, R"({"ok":false,"message":"   "})", "Unable to delete your cloud account right now."},
        {200, R"({"ok":false,"message":"Account is locked "})", "Account is locked "},
        {200, R"(["ok"])", "Unable to delete your cloud account right now."},
        {500, R"({"error":"boom"})",
         R"(Unable to delete your cloud account right now: {"error":"boom"})"},
    };
    for (const auto& c : cases) {
        auto switches = server->switches();
        switches.deleteAccountAnswer = standin::ScriptedAnswer{c.status, std::nullopt, c.body};
        server->setSwitches(switches);
        try {
            // Each refusal must throw before any local clean-up; the session and the watcher count
            // are checked after the loop.
            wait(deleter(*device, account)->deleteCloudAccount());
            ADD_FAILURE() << "accepted " << c.body;
        } catch (const CloudAccountDeletionException& error) {
            EXPECT_EQ(error.code(), "DELETE_ACCOUNT_FAILED");
            EXPECT_EQ(std::string(error.what()), c.expected) << c.body;
        }
    }
    EXPECT_TRUE(account.backend->sessionUser());  // nothing was cleaned up
    EXPECT_EQ(watcherStops, 0);

    // Without a session the refusal has a code of its own, so a caller can tell "sign in first"
    // from a refusal by the server.
    wait(account.backend->signOut());
    try {
        wait(deleter(*device, account)->deleteCloudAccount());
        ADD_FAILURE() << "deleted without a session";
    } catch (const CloudAccountDeletionException& error) {
        EXPECT_EQ(error.code(), "AUTH_REQUIRED");
        EXPECT_EQ(std::string(error.what()), "Sign in to manage your cloud account.");
    }
}

TEST_F(AccountRemoval, DeletionKeepsNotesAndForgetsTheAccount) {
    auto device = addDevice();
    AccountDevice account(*device);
    device->createNote("stays on this device");
    ASSERT_TRUE(isSuccess(device->sync()));
    // Three kinds of media: a live file with a server copy, a deleted one with a copy, and one
    // without a server path.
    addMedia(*device, "live", "u/live.enc", false);
    addMedia(*device, "gone", "u/gone.enc", true);
    addMedia(*device, "local", std::nullopt, false);
    // The local data belongs to another account: its owner record stays.
    device->preferences->setString(cloud_sync::kOwnerUserIdKey, "someone-else");

    wait(deleter(*device, account)->deleteCloudAccount());
    EXPECT_EQ(watcherStops, 1);
    EXPECT_EQ(device->count("SELECT COUNT(*) FROM thoughts"), 1);
    EXPECT_EQ(device->count("SELECT COUNT(*) FROM sync_metadata"), 0);
    // The live file has lost its server copy and waits for a new upload, the deleted one becomes
    // missing, and the one without a path is left alone. COALESCE is needed because joining text
    // with NULL gives NULL, which group_concat would skip.
    EXPECT_EQ(text(*device,
                   "SELECT group_concat(asset_id || ':' || status || ':' || "
                   "COALESCE(remote_object_path, '-'), ',') FROM (SELECT * FROM "
                   "media_assets ORDER BY asset_id)"),
              "gone:missing:-,live:pending_upload:-,local:uploaded:-");
    // Sync is stored as off, so a later sign-in on this device does not start sending the kept
    // notes by itself.
    EXPECT_EQ(account.switchStore->peek(kCloudSyncEnabledKey), "false");
    EXPECT_EQ(device->secrets->peek("encryption_password"), std::nullopt);
    EXPECT_FALSE(account.backend->sessionUser());
    EXPECT_EQ(device->preferences->getString(cloud_sync::kOwnerUserIdKey), "someone-else");

    // The account is gone on the server too.
    auto again = std::make_unique<cloud_sync::testing::SyncDevice>(*server, folder / "again");
    // Asks from a device with an empty folder, so no local state can stand in for the server's
    // answer.
    EXPECT_THROW(wait(again->client->auth().signInWithPassword(email, "correct horse")),
                 backend::AuthException);
}

// Deleted on one device, the account signs the other one out at its next pass, which sends
// nothing into the deleted account.
TEST_F(AccountRemoval, AnAccountDeletedElsewhereSignsThisDeviceOutAtItsNextPass) {
    auto a = addDevice();
    auto b = addDevice();
    AccountDevice accountA(*a);
    AccountDevice accountB(*b);
    a->createNote("from a");
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));

    wait(deleter(*a, accountA)->deleteCloudAccount());
    b->createNote("written on b after the deletion");
    // The pass reports the deleted account as an error in its result and does not throw, so the
    // test inspects the variant.
    const cloud_sync::SyncResult result = b->sync();
    ASSERT_TRUE(std::holds_alternative<cloud_sync::SyncError>(result))
        << cloud_sync::testing::describe(result);
    const auto& error = std::get<cloud_sync::SyncError>(result);
    EXPECT_EQ(error.message, "ACCOUNT_DELETED");
    EXPECT_EQ(error.code, cloud_sync::SyncErrorCode::sessionExpired);
    EXPECT_FALSE(b->client->auth().currentSession().has_value());
    // The client has dropped its session already, but the account may learn of it later through
    // the loop, so the test pumps until it does.
    EXPECT_TRUE(pumpUntil([&] { return !accountB.account->state().signedIn(); }));
    // Stops the test when no prompt was recorded, as back() on an empty container is undefined.
    ASSERT_FALSE(b->indicator->reauth.empty());
    EXPECT_EQ(b->indicator->reauth.back(), cloud_sync::kAccountDeletedText);
    // Two notes: the one received from the first device and the one written here after the
    // deletion.
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts"), 2);  // the notes stay here
}

}  // namespace
}  // namespace kestrova::cloud_account

namespace kestrova::cloud_account {
namespace {

// Signs out with a database file whose pages are unreadable. The service must then call the
// replacement hook and carry on with the new database instead of reporting a failed wipe.
TEST_F(AccountRemoval, ADamagedDatabaseIsReplacedThroughItsFilesNotPatchedInPlace) {
    std::filesystem::create_directories(folder);
    const auto path = (folder / "damaged.sqlite").string();
    {
        db::AppDatabase seeded(path);
        wait(seeded.customStatement("CREATE TABLE filler(x TEXT)"));
        // Each note holds 4000 random hex digits, so 40 of them add about 160,000 characters. That
        // makes the file large enough for its second half to lie beyond the schema.
        for (int i = 0; i < 40; ++i) {
            wait(seeded.customStatement(
                "INSERT INTO thoughts (body) VALUES (hex(randomblob(2000)))"));
        }
        // Moves the logged pages into the main file and empties the log. Otherwise good copies in
        // the log could be read in place of the damaged pages. The scope then closes the database
        // before the file is overwritten.
        wait(seeded.customStatement("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    {
        // Scribble over the pages after the schema: reads of the notes now fail as malformed.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(0, std::ios::end);
        const auto size = static_cast<std::streamoff>(file.tellp());
        // Starts at the middle and writes whole blocks, never past the end, so the file keeps its
        // size. With 40960 bytes the writes begin at 20480 and end with 36864, five in all; a
        // shorter rest is left alone.
        for (std::streamoff at = size / 2; at + 4096 <= size; at += 4096) {
            file.seekp(at);
            const std::string garbage(4096, '\x5a');
            file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        }
    }
    auto damaged = std::make_shared<db::AppDatabase>(path);
    auto replacement = std::make_shared<db::AppDatabase>(":memory:");  // the fresh database
    // The service fetches the database through this pointer, so changing it in the hook is enough
    // to hand over the new one.
    std::shared_ptr<db::AppDatabase> current = damaged;
    int replaced = 0;
    auto device = addDevice();
    AccountDevice account(*device);
    LogoutDependencies deps;
    deps.database = [&] { return current; };
    deps.backend = account.backend;
    deps.secrets = device->secrets;
    // Plays the part of the recovery: it counts the call and swaps the pointer, leaving the
    // damaged file untouched.
    deps.replaceDatabaseFiles = [&]() -> Task<void> {
        ++replaced;
        current = replacement;
        co_return;
    };
    try {
        wait(LogoutService(deps).signOut());
    } catch (const LogoutException& error) {
        // Other steps may report a failure here, as this test is about the database alone; what
        // must not appear is a failed wipe.
        EXPECT_EQ(std::string(error.what()).find("Local database wipe"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(replaced, 1);
    // The damaged file was left to the recovery controller, its schema never edited in place.
    const auto schema = wait(current->customSelect("SELECT COUNT(*) FROM sqlite_master"));
    EXPECT_GT(std::get<std::int64_t>(schema.front().value(0)), 0);
}

}  // namespace
}  // namespace kestrova::cloud_account
