// The background pass over the real engine: a device that completed its first sync is brought up
// to date with no interface, its database is closed again, and the gates stop a run before it
// touches the database when the account says so.
#include "app/startup/headless_sync.h"
#include "core/platform/app_directories.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "services/secure_storage/secure_storage_service.h"
#include "support/drain_tasks.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using HeadlessPass = SyncEngineTest;

// The count is kept outside the services, because those go into the run as a temporary and cannot
// be asked afterwards how often the database was opened.
struct Opened {
    int count = 0;
};

app::HeadlessSyncServices servicesOf(SyncDevice& device, Opened& opened) {
    app::HeadlessSyncServices services;
    services.client = [client = device.client] { return client.get(); };
    services.secrets = device.secrets;
    // Hands out the device's own database, not a new connection, so when the pass closes it the
    // test can see that on device.database. The counter is captured by reference and has to
    // outlive the run.
    services.openDatabase = [&opened, database = device.database] {
        ++opened.count;
        return database;
    };
    // Aliasing constructor with an empty owner: the pointer refers to the device's preferences but
    // never deletes them. The device must therefore outlive these services.
    services.preferences =
        std::shared_ptr<PreferencesStore>(std::shared_ptr<void>(), device.preferences.get());
    services.passwordOptions.params = cheapArgon2();
    return services;
}

TEST_F(HeadlessPass, BringsTheOtherDevicesEditAndClosesTheDatabase) {
    ScopedAppDirectories folders(AppDirectoryOverrides{folder / "support", {}, {}});
    auto a = addDevice();
    // b needs a database file, since its content is read again through a second connection after
    // the pass has closed the first.
    auto b = addDevice(/*inFile=*/true);
    const std::string id = a->createNote("Written before the background pass");
    ASSERT_TRUE(isSuccess(a->sync()));
    // The pass has nobody to ask for a password, so it must be stored before the run starts.
    wait(b->passwords->savePassword(b->password));
    ASSERT_TRUE(isSuccess(b->sync()));  // b's first sync
    a->editNote(id, "Edited while b was asleep");
    ASSERT_TRUE(isSuccess(a->sync()));

    Opened opened;
    EXPECT_TRUE(wait(app::runHeadlessSyncPass(
        [&] { return app::makeEngineHeadlessSyncRun(servicesOf(*b, opened)); })));
    // Work that was started without being awaited has to end before the counter and the closed
    // state are checked.
    kestrova::testing::drainDetachedTasks();
    EXPECT_EQ(opened.count, 1);
    EXPECT_TRUE(b->database->isClosed());
    // The note arrived in b's file: a connection of its own reads it.
    db::AppDatabase reread(b->database->openedPath());
    const auto rows = wait(
        reread.customSelect("SELECT body FROM thoughts WHERE sync_id = ?", {db::toSqlValue(id)}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<std::string>(rows.front().value(0)), "Edited while b was asleep");
    wait(reread.close());
}

TEST_F(HeadlessPass, GatesStopTheRunAndOnlyTheFirstSyncGateOpensTheDatabase) {
    auto a = addDevice();
    a->createNote("Not for a device that never synced");
    ASSERT_TRUE(isSuccess(a->sync()));

    // One closed gate per row; the other conditions hold. With sync switched off the expected
    // opens are 0, while the other two gates are reached with the database open, so they expect 1.
    struct Case {
        const char* name;
        bool switchedOff;
        bool firstSyncDone;
        bool passwordStored;
        int opens;
    };
    const std::vector<Case> cases = {
        {"cloud sync switched off", true, true, true, 0},
        {"first sync not done", false, false, true, 1},
        {"no stored password", false, true, false, 1},
    };
    for (const Case& c : cases) {
        auto b = addDevice();
        if (c.firstSyncDone) {
            wait(b->passwords->savePassword(b->password));
            ASSERT_TRUE(isSuccess(b->sync())) << c.name;
        }
        // The set-up sync above stored the password, so the last case has to clear it again after
        // that sync.
        if (c.passwordStored) {
            wait(b->passwords->savePassword(b->password));
        } else {
            wait(b->passwords->clearPassword());
        }
        if (c.switchedOff) {
            wait(services::SecureStorageService(b->secrets).setCloudSyncEnabled(false));
        }
        const std::int64_t notesBefore = b->count("SELECT COUNT(*) FROM thoughts");
        Opened opened;
        EXPECT_FALSE(wait(app::runHeadlessSyncPass([&] {
            return app::makeEngineHeadlessSyncRun(servicesOf(*b, opened));
        }))) << c.name;
        kestrova::testing::drainDetachedTasks();
        EXPECT_EQ(opened.count, c.opens) << c.name;
        // Counting needs an open database, and a run that opened it may have closed it, so the
        // rows are compared just for the case with no opens.
        if (c.opens == 0) {
            EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts"), notesBefore) << c.name;
        }
    }
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
