// The watcher uploads local changes between passes through the outbox: once per burst, held
// while paused, and kept in the outbox with a back-off when the backend fails.
#include "core/async/manual_timer_source.h"
#include "core/async/timer.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using WatcherOutbox = SyncEngineTest;

void pauseFor(std::chrono::milliseconds duration) {
    wait([](std::chrono::milliseconds d) -> Task<void> {
        auto waiting = delay(d);
        co_await std::move(waiting);
    }(duration));
}

bool soonHolds(const std::function<bool()>& condition) {
    for (int i = 0; i < 500 * kSlowdown && !condition(); ++i) {
        pauseFor(std::chrono::milliseconds(10));
    }
    return condition();
}

TEST_F(WatcherOutbox, ABurstOfEditsUploadsOnceAfterTheQuietPeriod) {
    auto a = addDevice();
    auto b = addDevice();
    wait(a->passwords->savePassword(a->password));
    const std::string note = a->createNote("first");
    ASSERT_TRUE(isSuccess(a->sync()));
    a->watcher->start();
    for (int i = 0; i < 3; ++i) {
        a->editNote(note, "edit " + std::to_string(i));
        pauseFor(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(a->watcher->uploads(), 0);
    pauseFor(std::chrono::milliseconds(600));
    EXPECT_EQ(a->watcher->uploads(), 1);
    EXPECT_TRUE(a->watcher->pendingTables().empty());
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM sync_outbox"), 0);
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->noteBody(note), "edit 2");
}

// An edit made while the watcher's upload of an earlier one is on its way goes up after it, with
// no further change to set it off.
TEST_F(WatcherOutbox, AnEditDuringAnUploadGoesUpAfterIt) {
    auto a = addDevice();
    auto b = addDevice();
    wait(a->passwords->savePassword(a->password));
    const std::string note = a->createNote("Beans.");
    ASSERT_TRUE(isSuccess(a->sync()));
    a->watcher->start();
    bool editedDuringUpload = false;
    a->indicator->onSuccess = [&] {
        if (!std::exchange(editedDuringUpload, true)) {
            a->editNote(note, "Beans.Sunflowers by the fence");
        }
    };
    a->editNote(note, "Beans.Su");
    for (int i = 0; i < 500 * kSlowdown && a->watcher->uploads() < 2; ++i) {
        pauseFor(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(editedDuringUpload);
    EXPECT_EQ(a->watcher->uploads(), 2);
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->noteBody(note), "Beans.Sunflowers by the fence");
}

// Opening a note records its activity, whose upload carries the note along. The note is not a
// change of this device's: another device's newer version of it replaces it with no copy.
TEST_F(WatcherOutbox, ANoteCarriedAlongWithItsActivityIsNoUnsentEdit) {
    auto a = addDevice();
    auto b = addDevice();
    wait(a->passwords->savePassword(a->password));
    // Written an hour ago: older than the watcher's cursor (set by a newer note) and its overlap.
    const std::string note = a->createNote("Beans.");
    a->editNote(note, "Beans.", DateTime::nowUtc().subtract(Duration(3'600'000'000)));
    a->createNote("Written today");
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));
    b->editNote(note, "Beans.Sunflowers by the fence",
                DateTime::nowUtc().add(Duration(10'000'000)));
    ASSERT_TRUE(isSuccess(b->sync()));

    a->watcher->start();
    const DateTime now = DateTime::nowUtc();
    wait(a->database->customInsert(
        "INSERT INTO thought_activities (thought_id, open_count, sync_id, created_at, updated_at, "
        "version, last_writer_device_id) VALUES ((SELECT id FROM thoughts WHERE sync_id = ?), 1, "
        "'activity-1', ?, ?, 1, ?)",
        {db::toSqlValue(note), db::toSqlValue(now), db::toSqlValue(now),
         db::toSqlValue(a->deviceId())},
        {db::TableUpdate{"thought_activities", db::UpdateKind::insert}}));
    for (int i = 0; i < 500 * kSlowdown && a->watcher->uploads() == 0; ++i) {
        pauseFor(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(a->watcher->uploads(), 1);
    const SyncResult settled = a->sync();
    EXPECT_TRUE(isSuccess(settled)) << describe(settled);
    EXPECT_EQ(a->noteBody(note), "Beans.Sunflowers by the fence");
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM thoughts WHERE title LIKE '%conflicted copy%'"), 0);
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM thoughts"), 2);
}

// A note the watcher sent a moment ago is exported again inside the cursor's overlap (here with
// its activity): unchanged, it is not queued, so another device's newer version replaces it with
// no copy.
TEST_F(WatcherOutbox, ANoteSentAMomentAgoIsNoUnsentEditInTheOverlap) {
    auto a = addDevice();
    auto b = addDevice();
    wait(a->passwords->savePassword(a->password));
    const std::string note = a->createNote("Beans.");
    ASSERT_TRUE(isSuccess(a->sync()));
    a->watcher->start();
    a->editNote(note, "Beans, peas.");
    for (int i = 0; i < 500 * kSlowdown && a->watcher->uploads() == 0; ++i) {
        pauseFor(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(a->watcher->uploads(), 1);
    ASSERT_TRUE(isSuccess(b->sync()));
    b->editNote(note, "Beans, peas. Sunflowers by the fence",
                DateTime::nowUtc().add(Duration(10'000'000)));
    ASSERT_TRUE(isSuccess(b->sync()));

    const DateTime now = DateTime::nowUtc();
    wait(a->database->customInsert(
        "INSERT INTO thought_activities (thought_id, open_count, sync_id, created_at, updated_at, "
        "version, last_writer_device_id) VALUES ((SELECT id FROM thoughts WHERE sync_id = ?), 1, "
        "'activity-1', ?, ?, 1, ?)",
        {db::toSqlValue(note), db::toSqlValue(now), db::toSqlValue(now),
         db::toSqlValue(a->deviceId())},
        {db::TableUpdate{"thought_activities", db::UpdateKind::insert}}));
    for (int i = 0; i < 500 * kSlowdown && a->watcher->uploads() < 2; ++i) {
        pauseFor(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(a->watcher->uploads(), 2);
    const SyncResult settled = a->sync();
    EXPECT_TRUE(isSuccess(settled)) << describe(settled);
    EXPECT_EQ(a->noteBody(note), "Beans, peas. Sunflowers by the fence");
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM thoughts WHERE title LIKE '%conflicted copy%'"), 0);
}

// The same for a note a pass sent: another note written inside the cursor's overlap sets the
// watcher off, whose export lists the sent one again unchanged. It is not queued, so another
// device's newer version of it replaces it with no copy (queued, the flush's conflict winner took
// this device's own sent text for an unsent edit).
TEST_F(WatcherOutbox, ANoteAPassSentAMomentAgoIsNoUnsentEditInTheOverlap) {
    auto a = addDevice();
    auto b = addDevice();
    wait(a->passwords->savePassword(a->password));
    const std::string note = a->createNote("Beans.");
    ASSERT_TRUE(isSuccess(a->sync()));
    a->editNote(note, "Beans, peas.");
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));
    b->editNote(note, "Beans, peas. Sunflowers by the fence",
                DateTime::nowUtc().add(Duration(10'000'000)));
    ASSERT_TRUE(isSuccess(b->sync()));

    a->watcher->start();
    a->createNote("Written a moment later");
    for (int i = 0; i < 500 * kSlowdown && a->watcher->uploads() == 0; ++i) {
        pauseFor(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(a->watcher->uploads(), 1);
    const SyncResult settled = a->sync();
    EXPECT_TRUE(isSuccess(settled)) << describe(settled);
    EXPECT_EQ(a->noteBody(note), "Beans, peas. Sunflowers by the fence");
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM thoughts WHERE title LIKE '%conflicted copy%'"), 0);
    EXPECT_TRUE(a->indicator->issues.empty());
}

// After a write whose answer was lost the cloud's version runs ahead of the device's; an edit
// in the same second that the watcher sends is not taken for a replay of the cloud's copy.
TEST_F(WatcherOutbox, AnEditInTheSecondOfALostAnswerGoesUp) {
    auto a = addDevice();
    auto b = addDevice();
    wait(a->passwords->savePassword(a->password));
    const std::string note = a->createNote("first");
    ASSERT_TRUE(isSuccess(a->sync()));
    const DateTime at = DateTime::nowUtc();
    a->editNote(note, "second", at);
    auto switches = server->switches();
    switches.scriptedFault =
        standin::Switches::ScriptedFault{"/rest/v1/rpc/upsert_sync_rows_cas", std::nullopt, 3, 1};
    server->setSwitches(switches);
    EXPECT_FALSE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(a->sync()));

    a->watcher->start();
    a->editNote(note, "third", at);
    for (int i = 0; i < 500 * kSlowdown && a->watcher->uploads() == 0; ++i) {
        pauseFor(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(a->watcher->uploads(), 1);
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->noteBody(note), "third");
}

// A note written without a sync id (by an older version, say) gets one before the watcher's
// upload, so it reaches the other device instead of going up under none.
TEST_F(WatcherOutbox, ARowWithoutASyncIdGetsOneBeforeTheFirstUpload) {
    auto a = addDevice();
    auto b = addDevice();
    wait(a->passwords->savePassword(a->password));
    ASSERT_TRUE(isSuccess(a->sync()));
    a->watcher->start();
    const DateTime now = DateTime::nowUtc();
    wait(a->database->customInsert(
        "INSERT INTO thoughts (body, body_plaintext, created_at, updated_at, version, "
        "last_writer_device_id) VALUES ('written without an id', 'written without an id', ?, ?, "
        "1, ?)",
        {db::toSqlValue(now), db::toSqlValue(now), db::toSqlValue(a->deviceId())},
        {db::TableUpdate{"thoughts", db::UpdateKind::insert}}));
    for (int i = 0; i < 500 * kSlowdown && a->watcher->uploads() == 0; ++i) {
        pauseFor(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(a->watcher->uploads(), 1);
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM thoughts WHERE sync_id IS NULL"), 0);
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE body = 'written without an id'"), 1);
}

TEST_F(WatcherOutbox, PausesNestAndAChangeWaitsForTheLastResume) {
    auto a = addDevice();
    wait(a->passwords->savePassword(a->password));
    ASSERT_TRUE(isSuccess(a->sync()));
    a->watcher->start();
    a->watcher->pause();
    a->watcher->pause();
    a->createNote("while paused");
    pauseFor(std::chrono::milliseconds(500));
    EXPECT_EQ(a->watcher->pendingTables(), std::vector<std::string>{"thoughts"});
    a->watcher->resume();
    pauseFor(std::chrono::milliseconds(500));
    EXPECT_EQ(a->watcher->uploads(), 0);  // still paused once
    a->watcher->resume();
    a->watcher->resume();  // at depth 0: nothing
    EXPECT_EQ(a->watcher->pauseDepth(), 0);
    pauseFor(std::chrono::milliseconds(600));
    EXPECT_EQ(a->watcher->uploads(), 1);
}

TEST_F(WatcherOutbox, AFailedFlushKeepsTheRowQueuedWithABackOff) {
    auto a = addDevice();
    auto b = addDevice();
    wait(a->passwords->savePassword(a->password));
    ASSERT_TRUE(isSuccess(a->sync()));
    a->watcher->start();
    a->createNote("online");
    wait(a->watcher->markTableChanged("thoughts", true));  // agrees on the salt, sends
    ASSERT_EQ(a->watcher->uploads(), 1);
    auto switches = server->switches();
    switches.faultRate = 1;
    server->setSwitches(switches);
    a->createNote("offline for a while");
    wait(a->watcher->markTableChanged("thoughts", true));
    // The new note (and the earlier one, re-exported inside the cursor overlap) wait, each
    // with one failed attempt and due again after about 5 s.
    ASSERT_GE(a->count("SELECT COUNT(*) FROM sync_outbox"), 1);
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM sync_outbox WHERE attempt_count <> 1"), 0);
    EXPECT_GE(a->count("SELECT MIN(next_attempt_at) - ? FROM sync_outbox",
                       {db::toSqlValue(DateTime::nowUtc())}),
              4);

    // The backend is back; the row is due again.
    switches.faultRate = 0;
    server->setSwitches(switches);
    wait(a->database->customUpdate("UPDATE sync_outbox SET next_attempt_at = 0", {}, {}));
    wait(a->watcher->flushNow());
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM sync_outbox"), 0);
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts WHERE body = 'offline for a while'"), 1);
}

// Each clean batch of the watcher counts toward the plan as the watcher's own upload.
TEST_F(WatcherOutbox, ACleanFlushRecordsItsUsage) {
    auto a = addDevice();
    wait(a->passwords->savePassword(a->password));
    ASSERT_TRUE(isSuccess(a->sync()));
    a->watcher->start();
    a->createNote("counted");
    const std::size_t before = server->syncUsageEvents().size();
    wait(a->watcher->markTableChanged("thoughts", true));
    ASSERT_EQ(a->watcher->uploads(), 1);
    const auto events = server->syncUsageEvents();
    ASSERT_EQ(events.size(), before + 1);
    const backend::Json event = backend::Json::parse(events.back());
    EXPECT_EQ(event["p_source"], "real_time_watcher");
    EXPECT_EQ(event["p_had_conflict"], false);
    EXPECT_GE(event["p_uploaded_rows"].get<std::int64_t>(), 1);
    EXPECT_GT(event["p_ingress_bytes"].get<std::int64_t>(), 0);
    EXPECT_EQ(event["p_downloaded_rows"], 0);
    EXPECT_EQ(event["p_write_requests"], 1);
    EXPECT_EQ(event["p_client_platform"], "linux");
}

// The cloud's winner of a conflict that cannot be opened is not applied; the local edit stays
// queued (and in the note) instead of leaving the outbox as if settled.
TEST_F(WatcherOutbox, AConflictWinnerThatCannotBeImportedKeepsTheEditQueued) {
    auto a = addDevice();
    auto b = addDevice();
    wait(a->passwords->savePassword(a->password));
    const std::string note = a->createNote("first");
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));
    // Newer than a's edit below whatever second each falls in: b's stands as the winner.
    b->editNote(note, "b's edit", DateTime::nowUtc().add(Duration(10'000'000)));
    ASSERT_TRUE(isSuccess(b->sync()));
    // The winner's cipher text is damaged on the way: it cannot be decrypted here.
    backend::Json row =
        wait(b->client->from("sync_rows").select("*").eq("row_id", note).execute()).at(0);
    row["encrypted_data"] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    row.erase("server_seq");
    wait(b->client->from("sync_rows").upsert(row, "user_id,table_name,row_id", false).execute());

    const std::size_t usageBefore = server->syncUsageEvents().size();
    a->watcher->start();
    a->editNote(note, "a's edit");
    wait(a->watcher->markTableChanged("thoughts", true));
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM sync_outbox WHERE row_id = ?", {db::toSqlValue(note)}),
              1);
    EXPECT_EQ(a->noteBody(note), "a's edit");
    EXPECT_NE(lastSyncStatus(*a).find("error:"), std::string::npos) << lastSyncStatus(*a);
    EXPECT_NE(lastSyncStatus(*a).find("Failed to import watcher conflict winner rows: "),
              std::string::npos)
        << lastSyncStatus(*a);
    EXPECT_EQ(server->syncUsageEvents().size(), usageBefore) << "a failed batch counted as used";
    // Backed off like any failed batch: left due, it went up again at once, over and over.
    EXPECT_EQ(
        a->count("SELECT attempt_count FROM sync_outbox WHERE row_id = ?", {db::toSqlValue(note)}),
        1);
    EXPECT_GE(a->count("SELECT next_attempt_at - ? FROM sync_outbox WHERE row_id = ?",
                       {db::toSqlValue(DateTime::nowUtc()), db::toSqlValue(note)}),
              4);
    a->watcher->stop();
}

TEST(SyncOutboxRules, BackOffAndRejectionText) {
    const std::vector<std::pair<std::int64_t, std::int64_t>> table = {
        {0, 5'000}, {1, 10'000}, {2, 20'000}, {5, 160'000}, {6, 300'000}, {40, 300'000}};
    for (const auto& [attempts, millis] : table) {
        EXPECT_EQ(SyncOutboxService::backoffMillis(attempts), millis) << attempts;
    }
    EXPECT_EQ(SyncOutboxService::describeRejections({}), "Upload rejected");
    std::vector<backend::UploadRowOutcome> four;
    for (const char* id : {"a", "b", "c", "d"}) {
        four.push_back({"thoughts", id, "rejected_forbidden", {}, {}, {}});
    }
    EXPECT_EQ(SyncOutboxService::describeRejections(four),
              "Upload rejected: thoughts/a:rejected_forbidden, thoughts/b:rejected_forbidden, "
              "thoughts/c:rejected_forbidden (+1 more)");
}

// The same change queued again keeps its back-off (only its cipher text is the new one); any
// other change of the row, and a row held for the quota, is due at once with 0 attempts.
TEST(SyncOutboxRules, QueuingAgainKeepsTheBackOffOfTheSameChangeOnly) {
    const DateTime base = DateTime::fromSeconds(1'800'000'000, true);
    auto database = std::make_shared<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*database);
    auto now = std::make_shared<DateTime>(base);
    SyncOutboxService outbox(database, [now] { return *now; });
    EncryptedSyncRow queued;
    queued.tableName = "thoughts";
    queued.rowId = "note-1";
    queued.encryptedData = "c2VhbGVk";
    queued.nonce = "bm9uY2U=";
    queued.authTag = "dGFn";
    queued.updatedAt = base.subtract(Duration(60'000'000));
    queued.rowVersion = 3;
    queued.baseVersion = 2;
    queued.lastWriterDeviceId = "device-a";
    using Change = std::function<void(EncryptedSyncRow&)>;
    const std::vector<std::tuple<std::string, Change, bool, bool>> cases = {
        {"the same change", [](EncryptedSyncRow&) {}, false, true},
        {"a later write",
         [](EncryptedSyncRow& r) { r.updatedAt = r.updatedAt.add(Duration(1'000'000)); }, false,
         false},
        {"a new version",
         [](EncryptedSyncRow& r) {
             ++r.rowVersion;
             ++r.baseVersion;
         },
         false, false},
        {"deleted", [](EncryptedSyncRow& r) { r.deleted = true; }, false, false},
        {"another writer", [](EncryptedSyncRow& r) { r.lastWriterDeviceId = "device-b"; }, false,
         false},
        {"the same change held for the quota", [](EncryptedSyncRow&) {}, true, false},
    };
    for (const auto& [name, change, quota, keeps] : cases) {
        *now = base;
        runUntilComplete(outbox.clear());
        runUntilComplete(outbox.enqueue({queued}));
        const std::vector<std::string> key = {"thoughts::note-1"};
        runUntilComplete(quota ? outbox.holdForQuota(key) : outbox.markFailed(key, "down"));
        if (!quota) {
            runUntilComplete(outbox.markFailed(key, "down"));
        }
        *now = base.add(Duration(2'000'000));
        EncryptedSyncRow again = queued;
        again.encryptedData = "bmV3IHNlYWw=";
        again.nonce = "bmV3IG5vbmNl";
        change(again);
        runUntilComplete(outbox.enqueue({again}));
        const auto row = runUntilComplete(database->customSelect(
            "SELECT attempt_count, next_attempt_at, queued_at, last_error, encrypted_data "
            "FROM sync_outbox"));
        ASSERT_EQ(row.size(), 1u) << name;
        const std::int64_t attempts = std::get<std::int64_t>(row[0].value(0));
        const std::int64_t next = std::get<std::int64_t>(row[0].value(1));
        EXPECT_EQ(std::get<std::string>(row[0].value(4)), "bmV3IHNlYWw=") << name;
        if (keeps) {
            EXPECT_EQ(attempts, 2) << name;
            EXPECT_EQ(next, 1'800'000'010) << name;  // the second failure's 10 s (and jitter)
            EXPECT_EQ(std::get<std::int64_t>(row[0].value(2)), 1'800'000'000) << name;
            EXPECT_EQ(std::get<std::string>(row[0].value(3)), "down") << name;
        } else {
            EXPECT_EQ(attempts, 0) << name;
            EXPECT_EQ(next, 1'800'000'002) << name;
            EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(row[0].value(3))) << name;
        }
        EXPECT_EQ(runUntilComplete(outbox.pickDue()).size(), keeps ? 0u : 1u) << name;
    }
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing

namespace kestrova::cloud_sync::testing {
namespace {

TEST_F(WatcherOutbox, AnAttachedFileGoesUpBeforeItsRow) {
    auto a = addDevice();
    wait(a->passwords->savePassword(a->password));
    a->createNote("with a file");
    ASSERT_TRUE(isSuccess(a->sync()));
    a->watcher->start();
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
    const std::string path = a->storeFile("asset-w", "bin", bytes);
    const DateTime now = DateTime::nowUtc();
    wait(a->database->customInsert(
        "INSERT INTO media_assets (asset_id, thought_id, media_type, status, local_path, "
        "byte_size, file_extension, sync_id, created_at, updated_at, version, "
        "last_writer_device_id) VALUES ('asset-w', (SELECT id FROM thoughts LIMIT 1), 'file', "
        "'local_only', ?, 4, 'bin', 'asset-w', ?, ?, 1, ?)",
        {db::toSqlValue(path), db::toSqlValue(now), db::toSqlValue(now),
         db::toSqlValue(a->deviceId())},
        {db::TableUpdate{"media_assets", db::UpdateKind::insert}}));
    pauseFor(std::chrono::milliseconds(800));
    EXPECT_GE(a->watcher->uploads(), 1);
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM media_assets WHERE status = 'uploaded' AND "
                       "remote_object_path IS NOT NULL"),
              1);
}

// While the server is down, a queued change waits out its back-off. The watcher lists it again
// (after each failed upload, and with every later edit inside its cursor's overlap); that copy
// is the same change and keeps its attempts and its time instead of going up every 300 ms. A new
// edit goes up at once and backs off in turn; once the server answers, each goes up at its next
// attempt with nobody asking.
TEST_F(WatcherOutbox, WhileTheServerIsDownAChangeIsTriedOnlyAfterItsBackOff) {
    using std::chrono::milliseconds;
    auto a = addDevice();
    auto b = addDevice();
    wait(a->passwords->savePassword(a->password));
    ASSERT_TRUE(isSuccess(a->sync()));
    // The outbox's clock and the timer of its next attempt move together, from a whole second.
    auto timers = std::make_shared<ManualTimerSource>();
    const std::int64_t origin = DateTime::nowUtc().epochMillis() / 1000 * 1000;
    const milliseconds start = timers->now();
    SyncWatcherDependencies deps = a->watchingDeps;
    deps.outbox = std::make_shared<SyncOutboxService>(a->database, [timers, origin, start] {
        return DateTime::fromMillis(origin + (timers->now() - start).count(), true);
    });
    deps.outboxTimers = timers;
    auto watcher = std::make_shared<SyncWatcher>(deps);
    watcher->start();
    a->createNote("sent while online");
    wait(watcher->markTableChanged("thoughts", true));  // agrees on the salt, sends
    ASSERT_EQ(watcher->uploads(), 1);

    auto switches = server->switches();
    switches.down = true;
    switches.garbledAnswers = standin::GarbledAnswers{"/nothing-is-garbled"};  // records requests
    server->setSwitches(switches);
    const auto asked = [&] { return server->garbledRequests().size(); };
    const auto attempts = [&](const std::string& note) {
        return a->count("SELECT attempt_count FROM sync_outbox WHERE row_id = ?",
                        {db::toSqlValue(note)});
    };
    // The upload of a change ran, and the one after it, which lists its tables again, ended.
    const auto uploaded = [&] {
        const int before = watcher->uploads();
        wait(watcher->markTableChanged("thoughts", true));
        return soonHolds(
            [&] { return watcher->uploads() > before && watcher->pendingTables().empty(); });
    };
    const auto nextTryIn = [&](milliseconds left) {
        return soonHolds([&] { return timers->pendingDelays() == std::vector{left}; });
    };

    const std::string first = a->createNote("written while the server is down");
    ASSERT_TRUE(uploaded()) << asked() << " requests";
    EXPECT_EQ(asked(), 1u) << ::testing::PrintToString(server->garbledRequests());
    EXPECT_EQ(attempts(first), 1);
    EXPECT_TRUE(nextTryIn(milliseconds(5'000)));

    // Each try comes at its back-off, 5 s × 2^n, and none between.
    std::size_t requests = 1;
    for (const milliseconds backOff : {milliseconds(5'000), milliseconds(10'000)}) {
        timers->advance(backOff - milliseconds(1));
        EXPECT_EQ(asked(), requests);
        timers->advance(milliseconds(1));
        ASSERT_TRUE(soonHolds([&] { return asked() == requests + 1; }));
        ++requests;
        EXPECT_TRUE(nextTryIn(backOff * 2));
        EXPECT_EQ(attempts(first), static_cast<std::int64_t>(requests));
    }

    // A second note while the first waits: it is tried at once; the first, listed with it
    // unchanged, keeps its back-off.
    const std::string second = a->createNote("a second note while it waits");
    ASSERT_TRUE(uploaded());
    EXPECT_EQ(asked(), requests + 1);
    EXPECT_EQ(attempts(first), 3);
    EXPECT_EQ(attempts(second), 1);
    EXPECT_TRUE(nextTryIn(milliseconds(5'000)));
    // An edit of the first note is a new change: tried at once, its back-off begun again.
    a->editNote(first, "written while the server is down, and edited");
    ASSERT_TRUE(uploaded());
    EXPECT_EQ(asked(), requests + 2);
    EXPECT_EQ(attempts(first), 1);
    EXPECT_TRUE(nextTryIn(milliseconds(5'000)));

    // The server answers again: both go up at their next attempt, nobody asking.
    switches.down = false;
    switches.garbledAnswers.reset();
    server->setSwitches(switches);
    timers->advance(milliseconds(5'000));
    EXPECT_TRUE(soonHolds([&] { return a->count("SELECT COUNT(*) FROM sync_outbox") == 0; }))
        << a->count("SELECT COUNT(*) FROM sync_outbox") << " rows still queued";
    watcher->stop();
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->noteBody(first), "written while the server is down, and edited");
    EXPECT_EQ(b->noteBody(second), "a second note while it waits");
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
