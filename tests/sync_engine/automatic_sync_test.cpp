// Two app compositions without windows: each device's root state, sync engine, probe query and
// first-sync flag wired as the app wires them, over the loopback stand-in. An edit on one device
// reaches the other with nobody pressing "Sync now".
#include <glib.h>

#include <chrono>

#include "app/root/main_app_state.h"
#include "app/root/manual_timer_source.h"
#include "app/root/root_composition.h"
#include "app/root/sync_engine_ports.h"
#include "features/cloud_sync/account/initial_sync_flag.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "support/drain_tasks.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using namespace std::chrono_literals;

template <typename T>
Task<T> ready(T value) {
    co_return value;
}
Task<void> nothing() {
    co_return;
}

// Turns the main loop until `done` holds or `bound` has passed.
bool loopUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound * kSlowdown;
    while (!done() && std::chrono::steady_clock::now() < until) {
        if (!g_main_context_iteration(nullptr, false)) {
            g_usleep(2000);
        }
    }
    return done();
}

// One device as the app composes it: the engine over the device's stores, the root's sync ports
// from it and from the backend, and the root following the bookkeeping row's first-sync flag.
struct AppComposition {
    explicit AppComposition(SyncDevice& device) : device(device) {
        AppSyncEngineInputs inputs;
        inputs.database = [db = device.database] { return db; };
        inputs.client = [client = device.client] { return client.get(); };
        inputs.secrets = device.secrets;
        inputs.preferences =
            std::shared_ptr<PreferencesStore>(std::shared_ptr<void>(), device.preferences.get());
        inputs.passwordOptions.params = cheapArgon2();
        engine = std::make_shared<AppSyncEngine>(std::move(inputs));
        wait(engine->passwords()->savePassword(device.password));
    }

    // Nothing the root or the engine started may outlive them: the root stops, its last pass
    // ends, and the work still in flight settles before either goes.
    ~AppComposition() {
        flag.reset();
        if (root) {
            root->dispose();
            loopUntil([this] { return !root->autoSyncRunning(); }, 10s);
        }
        engine->stopWatcher(true);
        kestrova::testing::drainDetachedTasks();
        root.reset();
    }

    void start() {
        app::RootDependencies deps;
        deps.database = [db = device.database] { return db; };
        deps.timers = timers;
        deps.installErrorHook = false;
        UniqueFunction<void()> firstFrame;
        deps.afterFirstFrame = [&firstFrame](UniqueFunction<void()> fn) {
            firstFrame = std::move(fn);
        };
        // Only sync is under test: no welcome notes, body migration or recaps of their own.
        deps.services.seedWelcomeNotes = [] { return ready(false); };
        deps.services.runMarkdownMigration = [] { return nothing(); };
        deps.services.runRecapAggregation = [] { return nothing(); };
        // The notes are readable: the start's writes go ahead at once.
        deps.services.whenNotesReadable = [](UniqueFunction<void()> then) { then(); };
        app::connectSyncEngine(deps.sync, engine);
        app::connectSyncBackend(
            deps.sync, [client = device.client] { return client.get(); },
            [db = device.database] { return db; });
        app::AccountSnapshot account;
        const auto& session = device.client->auth().currentSession();
        account.user = app::SignedInUser{session->user.id, session->user.email};
        account.cloudSyncEnabled = true;
        account.cloudSyncAllowed = true;
        account.legalGate = CloudSyncLegalGate::accepted;
        // Only the sync side of the root is composed here: the ports this test does not drive
        // (prompts, navigation, notifications...) get the check's inert stand-ins on purpose,
        // which a debug build's strict check would otherwise refuse.
        app::checkRootComposition(deps, /*strict=*/false);
        root = std::make_unique<app::MainAppState>(std::move(deps), account);
        firstFrame();
        timers->advance(app::MainAppState::kStartupChoresDelay);
        flag = std::make_unique<cloud_account::InitialSyncFlag>(
            device.database,
            [this](std::optional<bool> done) { root->setHasCompletedInitialSync(done); });
    }

    SyncDevice& device;
    std::shared_ptr<AppSyncEngine> engine;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<app::MainAppState> root;
    std::unique_ptr<cloud_account::InitialSyncFlag> flag;
};

using AutomaticSync = SyncEngineTest;

// A database that never synced: the start gives its rows their sync ids before it makes the
// bookkeeping row, so the first upload has an id for every note.
TEST_F(AutomaticSync, TheStartGivesANeverSyncedDatabaseItsSyncIds) {
    auto a = addDevice();
    const DateTime now = DateTime::nowUtc();
    wait(a->database->customInsert(
        "INSERT INTO thoughts (body, body_plaintext, created_at, updated_at, version) VALUES "
        "('from before sync', 'from before sync', ?, ?, 1)",
        {db::toSqlValue(now), db::toSqlValue(now)}, {}));
    wait(a->database->customUpdate("DELETE FROM sync_metadata", {}, {}));
    ASSERT_EQ(a->count("SELECT COUNT(*) FROM thoughts WHERE sync_id IS NULL"), 1);
    AppComposition app(*a);
    app.start();
    ASSERT_TRUE(loopUntil([&] { return a->count("SELECT COUNT(*) FROM sync_metadata") == 1; }, 5s));
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM thoughts WHERE sync_id IS NULL"), 0);
}

// The app counts database lock errors of passes toward its reopen: every failure that ends a pass
// reaches the engine holder's failure port.
TEST_F(AutomaticSync, AFailedPassHandsItsErrorToTheFailurePort) {
    auto a = addDevice();
    std::vector<std::string> failures;
    AppSyncEngineInputs inputs;
    inputs.database = [db = a->database] { return db; };
    inputs.client = [client = a->client] { return client.get(); };
    inputs.secrets = a->secrets;
    inputs.preferences =
        std::shared_ptr<PreferencesStore>(std::shared_ptr<void>(), a->preferences.get());
    inputs.passwordOptions.params = cheapArgon2();
    inputs.onFailure = [&](std::exception_ptr error) { failures.push_back(describeError(error)); };
    AppSyncEngine engine(std::move(inputs));
    ASSERT_TRUE(isSuccess(wait(engine.sync(a->password, SyncActivitySource::auto_))));
    ASSERT_TRUE(failures.empty());
    standin::Switches switches = server->switches();
    switches.missingColumns = {"server_seq", "updated_at"};  // neither download can run
    server->setSwitches(switches);
    const SyncResult result = wait(engine.sync(a->password, SyncActivitySource::auto_));
    ASSERT_TRUE(std::holds_alternative<SyncError>(result)) << describe(result);
    ASSERT_EQ(failures.size(), 1u) << describe(result);
    EXPECT_NE(failures.front().find("updated_at"), std::string::npos) << failures.front();
    kestrova::testing::drainDetachedTasks();
}

TEST_F(AutomaticSync, AnEditOnOneDeviceReachesTheOtherWithoutAManualSync) {
    auto a = addDevice();
    auto b = addDevice();
    AppComposition appA(*a);
    AppComposition appB(*b);
    const std::string id = a->createNote("Heron notes, first draft");
    ASSERT_TRUE(isSuccess(wait(appA.engine->sync(a->password, SyncActivitySource::manual))));
    ASSERT_TRUE(isSuccess(wait(appB.engine->sync(b->password, SyncActivitySource::manual))));
    ASSERT_EQ(b->noteBody(id), "Heron notes, first draft");

    // The first-sync flag, read from each bookkeeping row, opens automatic sync on its own.
    appA.start();
    appB.start();
    ASSERT_TRUE(loopUntil(
        [&] { return appA.root->syncWatcherStarted() && appB.root->syncWatcherStarted(); }, 5s));
    EXPECT_TRUE(appB.root->autoSyncProbeArmed());
    // Whatever the joins' first probes set off settles before the edit.
    ASSERT_TRUE(loopUntil(
        [&] { return !appA.root->autoSyncRunning() && !appB.root->autoSyncRunning(); }, 5s));

    // The watcher uploads A's edit after its debounce; the realtime signal brings it to B.
    a->editNote(id, "Heron notes, second draft");
    EXPECT_TRUE(loopUntil([&] { return b->noteBody(id) == "Heron notes, second draft"; }, 8s))
        << b->noteBody(id).value_or("(none)");
    EXPECT_EQ(lastSyncStatus(*a).rfind("success:", 0), 0u) << lastSyncStatus(*a);

    // And the other way, with B's own new note.
    const std::string fromB = b->createNote("Kingfisher sighting");
    EXPECT_TRUE(loopUntil([&] { return a->noteBody(fromB) == "Kingfisher sighting"; }, 8s));
}

TEST_F(AutomaticSync, WithoutRealtimeThePeriodicProbeFindsTheOtherDevicesUpload) {
    auto a = addDevice();
    auto b = addDevice();
    AppComposition appA(*a);
    AppComposition appB(*b);
    const std::string id = a->createNote("Tide table");
    ASSERT_TRUE(isSuccess(wait(appA.engine->sync(a->password, SyncActivitySource::manual))));
    ASSERT_TRUE(isSuccess(wait(appB.engine->sync(b->password, SyncActivitySource::manual))));
    appB.start();
    ASSERT_TRUE(loopUntil([&] { return appB.root->syncWatcherStarted(); }, 5s));
    ASSERT_TRUE(loopUntil([&] { return !appB.root->autoSyncRunning(); }, 5s));
    b->client->realtime().disconnect();

    a->editNote(id, "Tide table, spring tides");
    ASSERT_TRUE(isSuccess(wait(appA.engine->sync(a->password, SyncActivitySource::manual))));
    // Nothing tells B; only its 300 s probe, whose server query sees a newer row.
    for (int i = 0; i < 50; ++i) {
        g_main_context_iteration(nullptr, false);
    }
    EXPECT_EQ(b->noteBody(id), "Tide table");
    ASSERT_FALSE(appB.root->autoSyncRetryPending());
    ASSERT_TRUE(appB.root->autoSyncProbeArmed());
    appB.timers->advance(app::MainAppState::kProbeInterval);
    EXPECT_TRUE(loopUntil([&] { return b->noteBody(id) == "Tide table, spring tides"; }, 8s))
        << "running " << appB.root->autoSyncRunning() << ", retry "
        << appB.root->autoSyncRetryPending() << ", issues " << b->indicator->issues.size();
}

// Two minutes without the server, edits on both sides meanwhile: once the server is back, the
// realtime channels' rejoin brings both edits across in seconds, while the roots' clocks stand
// still (no retry or probe of theirs falls due) and the rows the watchers backed off are due
// again at once.
TEST_F(AutomaticSync, AfterAnOutageBothSidesCatchUpWhenTheServerIsBack) {
    auto a = addDevice();
    auto b = addDevice();
    AppComposition appA(*a);
    AppComposition appB(*b);
    const std::string shared = a->createNote("Moth trap, first night");
    ASSERT_TRUE(isSuccess(wait(appA.engine->sync(a->password, SyncActivitySource::manual))));
    ASSERT_TRUE(isSuccess(wait(appB.engine->sync(b->password, SyncActivitySource::manual))));
    appA.start();
    appB.start();
    ASSERT_TRUE(loopUntil(
        [&] { return appA.root->syncWatcherStarted() && appB.root->syncWatcherStarted(); }, 5s));
    ASSERT_TRUE(loopUntil(
        [&] { return !appA.root->autoSyncRunning() && !appB.root->autoSyncRunning(); }, 5s));
    // Both watchers have sent something before (their salt agreed), as on any day of use.
    a->editNote(shared, "Moth trap, first night: one hawk-moth");
    const std::string before = b->createNote("Bat detector, before");
    ASSERT_TRUE(loopUntil(
        [&] {
            return b->noteBody(shared) == "Moth trap, first night: one hawk-moth" &&
                   a->noteBody(before) == "Bat detector, before";
        },
        10s));

    standin::Switches down = server->switches();
    down.down = true;
    server->setSwitches(down);
    a->editNote(shared, "Moth trap, first night: two hawk-moths");
    const std::string fromB = b->createNote("Bat detector readings");
    // Each watcher tries, fails and queues its edit.
    ASSERT_TRUE(loopUntil(
        [&] {
            return a->count("SELECT COUNT(*) FROM sync_outbox WHERE attempt_count > 0") > 0 &&
                   b->count("SELECT COUNT(*) FROM sync_outbox WHERE attempt_count > 0") > 0;
        },
        10s));
    // What two minutes of failed tries leave behind: the queued rows backed off well past the
    // outage, and on each root's clock the failed passes and a retry still minutes away.
    for (SyncDevice* d : {a.get(), b.get()}) {
        wait(d->database->customUpdate(
            "UPDATE sync_outbox SET attempt_count = 5, next_attempt_at = ?",
            {db::toSqlValue(DateTime::nowUtc().add(Duration(160'000'000)))}, {}));
    }
    for (AppComposition* app : {&appA, &appB}) {
        app->timers->advance(120s);
    }
    ASSERT_TRUE(loopUntil(
        [&] { return !appA.root->autoSyncRunning() && !appB.root->autoSyncRunning(); }, 10s));
    EXPECT_NE(b->noteBody(shared), "Moth trap, first night: two hawk-moths");

    standin::Switches up = server->switches();
    up.down = false;
    server->setSwitches(up);
    EXPECT_TRUE(loopUntil(
        [&] {
            return b->noteBody(shared) == "Moth trap, first night: two hawk-moths" &&
                   a->noteBody(fromB) == "Bat detector readings";
        },
        10s))
        << "b holds: " << b->noteBody(shared).value_or("(none)")
        << "; a holds b's note: " << a->noteBody(fromB).value_or("(none)");
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
