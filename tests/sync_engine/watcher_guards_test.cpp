// What keeps the watcher from sending what it must not, and from going deaf: another account's
// notes stay on the device, and a failed change stream is listened to again.
#include <map>

#include "core/async/completer.h"
#include "core/async/manual_timer_source.h"
#include "core/async/stream_controller.h"
#include "core/async/timer.h"
#include "features/cloud_sync/engine/account_presence.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "services/encryption/encryption_password_service.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using WatcherGuards = SyncEngineTest;

void holdFor(std::chrono::milliseconds duration) {
    wait([](std::chrono::milliseconds d) -> Task<void> {
        auto waiting = delay(d);
        co_await std::move(waiting);
    }(duration));
}

bool eventuallyHolds(const std::function<bool()>& condition) {
    for (int i = 0; i < 500 * kSlowdown; ++i) {
        if (condition()) {
            return true;
        }
        holdFor(std::chrono::milliseconds(10));
    }
    return condition();
}

// The first account's notes on this device, another account signed in: the watcher sends none of
// them (a pass stops at its own check; the watcher has to as well) and says why.
TEST_F(WatcherGuards, AnotherAccountsNotesNeverGoUp) {
    auto a = addDevice();
    a->createNote("first account's note");
    ASSERT_TRUE(isSuccess(a->sync()));
    wait(a->client->auth().signOut());
    wait(a->client->auth().signUp("second@example.com", "correct horse"));
    wait(a->passwords->savePassword(a->password));
    a->watcher->start();
    a->createNote("written while the second account is signed in");
    wait(a->watcher->markTableChanged("thoughts", true));
    holdFor(std::chrono::milliseconds(400));
    EXPECT_EQ(a->watcher->uploads(), 0);
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM sync_outbox"), 0);
    const std::pair<std::string, bool> paused{
        "Sync is paused: the notes on this device belong to another account.", false};
    EXPECT_NE(std::find(a->indicator->issues.begin(), a->indicator->issues.end(), paused),
              a->indicator->issues.end());
    EXPECT_FALSE(a->watcher->pendingTables().empty()) << "the change is kept for its own account";
    a->watcher->stop();

    // The second account's cloud holds nothing of the first's.
    auto other = std::make_unique<SyncDevice>(*server, folder / "other");
    wait(other->client->auth().signInWithPassword("second@example.com", "correct horse"));
    ASSERT_TRUE(isSuccess(other->sync()));
    EXPECT_EQ(other->count("SELECT COUNT(*) FROM thoughts"), 0);
}

// The writes the server took in since recording began (salt upserts, uploads, usage events).
std::vector<std::string> writesSince(const standin::StandinBackend& server) {
    std::vector<std::string> writes;
    for (const std::string& r : server.garbledRequests()) {
        if (!r.starts_with("GET ")) {
            writes.push_back(r);
        }
    }
    return writes;
}

// The account deleted from another device while this one, which has synced, writes on. A fresh
// watcher (as after a restart) finds no salt in the emptied cloud: before it writes one of its
// own it asks whether the account still exists, and writes nothing for the deleted one. A
// watcher that had agreed on the salt has its upload refused as the account's rows are gone: it
// asks as well, instead of telling a failure the server may get over and backing off.
TEST_F(WatcherGuards, AnAccountDeletedElsewhereIsAskedForBeforeAnythingMoreIsWritten) {
    auto a = addDevice();
    wait(a->passwords->savePassword(a->password));
    a->createNote("synced before the deletion");
    ASSERT_TRUE(isSuccess(a->sync()));
    int asked = 0;
    bool exists = true;
    SyncWatcherDependencies deps = a->watchingDeps;
    deps.debounce = std::chrono::milliseconds(20);
    deps.accountCheck = [&, client = a->client]() -> Task<bool> {
        ++asked;
        auto confirming = accountStillExists(client->auth());
        exists = co_await std::move(confirming);
        co_return exists;
    };

    // An agreed watcher: its first upload went through.
    auto agreed = std::make_shared<SyncWatcher>(deps);
    agreed->start();
    a->createNote("sent by the watcher");
    wait(agreed->markTableChanged("thoughts", true));
    ASSERT_TRUE(eventuallyHolds([&] { return agreed->uploads() == 1; }));
    EXPECT_EQ(asked, 0) << "an account that answers is not asked after";

    standin::Switches recording = server->switches();
    recording.garbledAnswers = standin::GarbledAnswers{"/nothing-is-garbled"};
    server->setSwitches(recording);
    server->deleteAccountOf(email);
    a->indicator->issues.clear();

    a->createNote("written after the deletion");
    wait(agreed->markTableChanged("thoughts", true));
    ASSERT_TRUE(eventuallyHolds([&] { return asked == 1; })) << "the refusal asked nothing";
    EXPECT_FALSE(exists);
    EXPECT_TRUE(a->indicator->issues.empty()) << a->indicator->issues.front().first;
    agreed->stop();

    // A new watcher on the same device: no salt in the cloud, and none written into it.
    const std::size_t writesBefore = writesSince(*server).size();
    auto fresh = std::make_shared<SyncWatcher>(deps);
    fresh->start();
    a->createNote("written after a restart");
    wait(fresh->markTableChanged("thoughts", true));
    ASSERT_TRUE(eventuallyHolds([&] { return asked == 2; })) << "the salt's write asked nothing";
    holdFor(std::chrono::milliseconds(200));
    EXPECT_EQ(fresh->uploads(), 0);
    EXPECT_EQ(writesSince(*server).size(), writesBefore)
        << ::testing::PrintToString(writesSince(*server));
    fresh->stop();
}

// An upload refused as the account's rows are gone asks about the account, and the answer takes
// a round trip: an edit heard meanwhile starts no upload of its own, which would write for the
// deleted account before its let-go. The answer says gone, the let-go stops the watcher, and
// nothing more goes up.
TEST_F(WatcherGuards, NoUploadBeginsWhileARefusedAccountIsAskedFor) {
    auto a = addDevice();
    wait(a->passwords->savePassword(a->password));
    ASSERT_TRUE(isSuccess(a->sync()));
    Completer<void> answer;
    int asked = 0;
    std::weak_ptr<SyncWatcher> watching;
    SyncWatcherDependencies deps = a->watchingDeps;
    deps.debounce = std::chrono::milliseconds(20);
    deps.accountCheck = [&, client = a->client]() -> Task<bool> {
        ++asked;
        auto waiting = answer.future();
        co_await std::move(waiting);
        auto confirming = accountStillExists(client->auth());
        const bool exists = co_await std::move(confirming);
        if (const auto watcher = watching.lock(); watcher && !exists) {
            watcher->stop();  // as the let-go does
        }
        co_return exists;
    };
    auto watcher = std::make_shared<SyncWatcher>(deps);
    watching = watcher;
    watcher->start();
    a->createNote("sent before the deletion");
    wait(watcher->markTableChanged("thoughts", true));
    ASSERT_EQ(watcher->uploads(), 1);

    standin::Switches recording = server->switches();
    recording.garbledAnswers = standin::GarbledAnswers{"/nothing-is-garbled"};
    server->setSwitches(recording);
    server->deleteAccountOf(email);
    a->createNote("refused");
    spawn(watcher->markTableChanged("thoughts", true), "refused upload");
    ASSERT_TRUE(eventuallyHolds([&] { return asked == 1; })) << "the refusal asked nothing";
    const std::size_t refused = writesSince(*server).size();
    EXPECT_EQ(refused, 1U) << ::testing::PrintToString(writesSince(*server));

    a->createNote("written while the account is asked for");
    wait(watcher->markTableChanged("thoughts"));
    holdFor(std::chrono::milliseconds(200));  // the debounce's 20 ms long gone: nothing may start
    EXPECT_EQ(writesSince(*server).size(), refused)
        << ::testing::PrintToString(writesSince(*server));
    EXPECT_EQ(asked, 1);

    answer.complete();
    ASSERT_TRUE(eventuallyHolds([&] { return !watcher->running(); }));
    holdFor(std::chrono::milliseconds(200));
    EXPECT_EQ(writesSince(*server).size(), refused)
        << ::testing::PrintToString(writesSince(*server));
    EXPECT_TRUE(a->indicator->issues.empty()) << a->indicator->issues.front().first;
}

// The account let go of while an upload is under way (deleted elsewhere, the user typing): the
// let-go stops the watcher and clears the outbox and the bookkeeping row; the upload, once its
// step returns, ends there. It sends nothing for the deleted account and writes none of its sync
// state back: no bookkeeping row, no queued rows, no failure told over the let-go's words.
TEST_F(WatcherGuards, AnUploadUnderWayWhenTheAccountIsLetGoOfEndsThere) {
    auto a = addDevice();
    wait(a->passwords->savePassword(a->password));
    ASSERT_TRUE(isSuccess(a->sync()));
    std::optional<Completer<void>> hold;  // while set, the upload's first step waits for it
    bool held = false;
    SyncWatcherDependencies deps = a->watchingDeps;
    deps.debounce = std::chrono::minutes(10);  // only the asked uploads send
    deps.ownerCheck = [&, owner = deps.ownerCheck](std::string user,
                                                   bool asked) -> Task<std::optional<std::string>> {
        if (hold) {
            held = true;
            auto waiting = hold->future();
            co_await std::move(waiting);
        }
        auto checking = owner(std::move(user), asked);
        co_return co_await std::move(checking);
    };
    auto watcher = std::make_shared<SyncWatcher>(deps);
    watcher->start();
    a->createNote("sent before the deletion");
    wait(watcher->markTableChanged("thoughts", true));
    ASSERT_EQ(watcher->uploads(), 1);

    hold.emplace();
    a->createNote("typed as the account is deleted elsewhere");
    bool ended = false;
    spawn(
        [](std::shared_ptr<SyncWatcher> uploader, bool* done) -> Task<void> {
            auto uploading = uploader->markTableChanged("thoughts", true);
            co_await std::move(uploading);
            *done = true;
        }(watcher, &ended),
        "upload under way");
    ASSERT_TRUE(eventuallyHolds([&] { return held; }));
    standin::Switches recording = server->switches();
    recording.garbledAnswers = standin::GarbledAnswers{"/nothing-is-garbled"};
    server->setSwitches(recording);
    server->deleteAccountOf(email);
    watcher->stop();
    for (const char* table : {"sync_outbox", "sync_metadata"}) {
        wait(a->database->customUpdate(std::string("DELETE FROM ") + table, {},
                                       {db::TableUpdate{table, db::UpdateKind::remove}}));
    }
    a->indicator->issues.clear();

    hold->complete();
    ASSERT_TRUE(eventuallyHolds([&] { return ended; })) << "the upload under way never ended";
    EXPECT_EQ(writesSince(*server), std::vector<std::string>{});
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM sync_metadata"), 0);
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM sync_outbox"), 0);
    EXPECT_TRUE(a->indicator->issues.empty()) << a->indicator->issues.front().first;
    EXPECT_EQ(watcher->uploads(), 1);
}

// A change stream that fails stops the watcher, keeping what is pending, and after the restart
// delay it listens again: the edit waiting and the next one go up.
TEST_F(WatcherGuards, AFailedChangeStreamIsListenedToAgain) {
    auto a = addDevice();
    auto b = addDevice();
    wait(a->passwords->savePassword(a->password));
    ASSERT_TRUE(isSuccess(a->sync()));
    std::map<std::string, std::vector<StreamController<std::vector<db::ResultRow>>>> streams;
    SyncWatcherDependencies deps = a->watchingDeps;
    deps.restartDelay = std::chrono::milliseconds(50);
    deps.debounce = std::chrono::milliseconds(20);
    deps.tableChanges = [&streams](const std::string& table) {
        auto& list = streams[table];
        list.emplace_back();
        return list.back().stream();
    };
    auto watcher = std::make_shared<SyncWatcher>(deps);
    watcher->start();
    ASSERT_EQ(streams["thoughts"].size(), 1U);

    const std::string note = a->createNote("written before the stream failed");
    watcher->pause();  // recorded, not sent yet
    streams["thoughts"].back().add({});
    streams["rivers"].back().addError(std::runtime_error("database connection lost"));
    ASSERT_TRUE(eventuallyHolds([&] { return !watcher->running(); }));
    EXPECT_EQ(watcher->pendingTables(), std::vector<std::string>{"thoughts"});
    const std::pair<std::string, bool> failed{
        "Background sync failed. Click the cloud icon to retry.", false};
    EXPECT_NE(std::find(a->indicator->issues.begin(), a->indicator->issues.end(), failed),
              a->indicator->issues.end());

    ASSERT_TRUE(eventuallyHolds([&] { return streams["thoughts"].size() == 2U; }))
        << "not listened to again";
    ASSERT_TRUE(eventuallyHolds([&] { return watcher->uploads() >= 1; })) << "the kept edit";
    const std::string later = a->createNote("written after the restart");
    streams["thoughts"].back().add({});
    ASSERT_TRUE(eventuallyHolds([&] { return watcher->uploads() >= 2; }));
    watcher->stop();
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->noteBody(note), "written before the stream failed");
    EXPECT_EQ(b->noteBody(later), "written after the restart");
}

// A key that cannot be made (the stored salt damaged after the watcher agreed on it) sends
// nothing and says so; 30 s later on the watcher's clock, the salt readable again, the edit goes
// up by itself, and not a moment before.
TEST_F(WatcherGuards, AKeyNotReadyIsTriedAgainAfterThirtySeconds) {
    auto a = addDevice();
    auto b = addDevice();
    wait(a->passwords->savePassword(a->password));
    ASSERT_TRUE(isSuccess(a->sync()));
    auto clock = std::make_shared<ManualTimerSource>();
    SyncWatcherDependencies deps = a->watchingDeps;
    // Only the asked uploads and the retry send: no burst's upload comes between.
    deps.debounce = std::chrono::minutes(10);
    deps.retryTimers = clock;
    auto watcher = std::make_shared<SyncWatcher>(deps);
    watcher->start();
    a->createNote("sent while the key was there");
    wait(watcher->markTableChanged("thoughts", true));
    ASSERT_TRUE(eventuallyHolds([&] { return watcher->uploads() == 1; }));

    const std::optional<std::string> salt = a->secrets->peek(services::kEncryptionSaltKey);
    ASSERT_TRUE(salt);
    wait(a->secrets->write(services::kEncryptionSaltKey, "%% not a salt %%"));
    wait(a->passwords->clearCachedKey());
    const std::string note = a->createNote("written while the key was not ready");
    wait(watcher->markTableChanged("thoughts", true));
    const std::pair<std::string, bool> notReady{
        "Encryption key not ready. Click the cloud icon to sync.", false};
    ASSERT_TRUE(eventuallyHolds([&] {
        return std::find(a->indicator->issues.begin(), a->indicator->issues.end(), notReady) !=
               a->indicator->issues.end();
    }));
    EXPECT_EQ(watcher->uploads(), 1);
    EXPECT_EQ(clock->pendingDelays(), std::vector{std::chrono::milliseconds(30'000)});

    wait(a->secrets->write(services::kEncryptionSaltKey, *salt));
    clock->advance(std::chrono::milliseconds(29'000));
    holdFor(std::chrono::milliseconds(200));  // not yet: nothing may go up before the 30 s
    EXPECT_EQ(watcher->uploads(), 1);
    clock->advance(std::chrono::milliseconds(1'000));
    ASSERT_TRUE(eventuallyHolds([&] { return watcher->uploads() == 2; })) << "not tried again";
    watcher->stop();
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->noteBody(note), "written while the key was not ready");
}

// The password gone: the watcher says so, unless a pass said why it went (another device changed
// it), which stays what the user reads.
TEST_F(WatcherGuards, AMissingPasswordKeepsThePassesWordsForWhyItWent) {
    const std::string missing = "Encryption password missing. Click the cloud icon to sync.";
    for (const std::string& before :
         {std::string(kPasswordChangedElsewhereText),
          std::string("Sync couldn't finish. It tries again by itself.")}) {
        SCOPED_TRACE(before);
        auto a = addDevice();
        wait(a->passwords->savePassword(a->password));
        ASSERT_TRUE(isSuccess(a->sync()));
        SyncWatcherDependencies deps = a->watchingDeps;
        auto clock = std::make_shared<ManualTimerSource>();
        deps.retryTimers = clock;
        auto watcher = std::make_shared<SyncWatcher>(deps);
        watcher->start();
        a->indicator->reportIssue(before, true);
        wait(a->passwords->clearPassword());
        a->createNote("written with no password");
        wait(watcher->markTableChanged("thoughts", true));
        // The upload found no password once it asks to be tried again.
        ASSERT_TRUE(eventuallyHolds([&] { return !clock->pendingDelays().empty(); }));
        EXPECT_EQ(a->indicator->issue(),
                  before == kPasswordChangedElsewhereText ? before : missing);
        EXPECT_EQ(watcher->uploads(), 0);
        watcher->stop();
    }
}

// The watcher tells what it does: the tables waiting to go up (one note written, then none once
// sent), its upload as sync at work, a failed upload by its cause in words with the waiting
// kept; a clearing stop forgets it ran the sync id backfill, so a row left without an id is
// given one before the next start's first upload.
TEST_F(WatcherGuards, ItTellsItsWorkWhatWaitsAndWhyAnUploadFailed) {
    auto a = addDevice();
    wait(a->passwords->savePassword(a->password));
    ASSERT_TRUE(isSuccess(a->sync()));
    SyncWatcherDependencies deps = a->watchingDeps;
    deps.debounce = std::chrono::minutes(10);  // only the asked uploads send
    auto watcher = std::make_shared<SyncWatcher>(deps);
    watcher->start();
    a->createNote("written here");
    ASSERT_TRUE(eventuallyHolds([&] {
        return !a->indicator->pendingCounts.empty() && a->indicator->pendingCounts.back() == 1;
    })) << "the waiting table is not published";
    wait(watcher->markTableChanged("thoughts", true));
    ASSERT_EQ(watcher->uploads(), 1);
    EXPECT_EQ(a->indicator->pendingCounts.back(), 0);
    EXPECT_EQ(a->indicator->uploading, (std::vector<bool>{true, false}));

    auto switches = server->switches();
    switches.scriptedFault =
        standin::Switches::ScriptedFault{"/rest/v1/rpc/upsert_sync_rows_cas", std::nullopt, 2, 1};
    server->setSwitches(switches);
    a->createNote("written while the server fails");
    wait(watcher->markTableChanged("thoughts", true));
    EXPECT_EQ(a->indicator->issue(), std::optional<std::string>(kServerTroubleText));
    EXPECT_EQ(a->indicator->pendingCounts.back(), 1) << "the failed table no longer waits";
    EXPECT_EQ(a->indicator->uploading.size() % 2, 0U) << "an upload began and never ended";
    watcher->stop();
    EXPECT_EQ(a->indicator->pendingCounts.back(), 0);
    wait(a->database->customInsert(
        "INSERT INTO thoughts (body, body_plaintext, created_at, updated_at, version) "
        "VALUES ('no id yet', 'no id yet', 0, 0, 1)",
        {}, {db::TableUpdate{"thoughts", db::UpdateKind::insert}}));
    ASSERT_EQ(a->count("SELECT COUNT(*) FROM thoughts WHERE sync_id IS NULL"), 1);
    watcher->start();
    a->createNote("after the restart");
    wait(watcher->markTableChanged("thoughts", true));
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM thoughts WHERE sync_id IS NULL"), 0)
        << "the backfill did not run again after the clearing stop";
    watcher->stop();
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
