// Clearing the cloud copy and re-keying it: nothing that lived only in the cloud is lost, the
// library goes up again whole, and other devices need the new password.
#include "features/cloud_sync/engine/cloud_data_reset_service.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "services/encryption/sync_salt_coordinator.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using CloudReset = SyncEngineTest;

std::unique_ptr<CloudDataResetService> resetter(SyncDevice& d) {
    CloudDataResetDependencies deps;
    deps.database = d.database;
    deps.gateway = d.gateway;
    deps.orchestrator = d.orchestrator.get();
    deps.outbox = d.outbox;
    deps.passwords = d.passwords;
    PreferencesStore* prefs = d.preferences.get();
    deps.preferences = [prefs] { return prefs; };
    return std::make_unique<CloudDataResetService>(deps);
}

TEST_F(CloudReset, ClearingKeepsRowsThatOnlyTheCloudHeld) {
    auto a = addDevice();
    auto b = addDevice();
    a->createNote("from a");
    ASSERT_TRUE(isSuccess(a->sync()));
    b->createNote("only b and the cloud have this");
    ASSERT_TRUE(isSuccess(b->sync()));

    wait(resetter(*a)->clearCloudData(a->password));
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM thoughts"), 2);  // pulled in before the clearing
    const SyncResult upload = a->sync();
    ASSERT_TRUE(isSuccess(upload)) << describe(upload);

    auto c = addDevice();
    ASSERT_TRUE(isSuccess(c->sync()));
    EXPECT_EQ(c->count("SELECT COUNT(*) FROM thoughts WHERE body = 'only b and the cloud have "
                       "this'"),
              1);
    EXPECT_EQ(c->count("SELECT COUNT(*) FROM thoughts"), 2);
}

TEST_F(CloudReset, RekeyAsksOtherDevicesForTheNewPassword) {
    auto a = addDevice();
    auto b = addDevice();
    a->createNote("secret plans");
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));

    wait(resetter(*a)->rekey(a->password, "a brand new passphrase"));
    a->password = "a brand new passphrase";
    const SyncResult up = a->sync();
    ASSERT_TRUE(isSuccess(up)) << describe(up);

    auto c = addDevice();
    const SyncResult old = c->sync();  // still the old password
    ASSERT_TRUE(std::holds_alternative<SyncError>(old)) << describe(old);
    EXPECT_EQ(std::get<SyncError>(old).code, SyncErrorCode::wrongPassword);
    c->password = "a brand new passphrase";
    const SyncResult fresh = c->sync();
    ASSERT_TRUE(isSuccess(fresh)) << describe(fresh);
    EXPECT_EQ(c->count("SELECT COUNT(*) FROM thoughts WHERE body = 'secret plans'"), 1);
}

// Another device's password change is told in those words, and a key made from the old password
// sends nothing up, also while the cloud copy still waits to be uploaded again.
class PasswordChangedElsewhere : public SyncEngineTest {
  protected:
    // How the new salt can reach b before its pass does: a watcher's or a check's agreement on
    // the salt, and then perhaps a restart before the pass.
    enum class FirstToSee { thePass, anotherCaller, anotherCallerThenARestart };

    // With `bWasFirst`, b was the account's first device and has only ever uploaded.
    void changeOnAThenSyncB(bool uploadedAgain, FirstToSee first = FirstToSee::thePass,
                            bool bWasFirst = false) {
        const std::string changed = "another device's new passphrase";
        auto a = addDevice();
        auto b = addDevice();
        if (bWasFirst) {
            b->createNote("sealed twice");
            ASSERT_TRUE(isSuccess(b->sync()));
            ASSERT_TRUE(isSuccess(a->sync()));
        } else {
            a->createNote("sealed twice");
            ASSERT_TRUE(isSuccess(a->sync()));
            ASSERT_TRUE(isSuccess(b->sync()));
        }

        wait(resetter(*a)->rekey(a->password, changed));
        a->password = changed;
        if (uploadedAgain) {
            ASSERT_TRUE(isSuccess(a->sync(SyncActivitySource::manual, true)));
        }
        if (first != FirstToSee::thePass) {
            services::SyncSaltCoordinator salt(*b->gateway, *b->passwords);
            wait(salt.sync());
        }
        if (first == FirstToSee::anotherCallerThenARestart) {
            b->restartEngine();
        }
        const std::string unsent = b->createNote("typed on b under the old password");
        const SyncResult result = b->sync();
        ASSERT_TRUE(std::holds_alternative<SyncError>(result)) << describe(result);
        const auto& error = std::get<SyncError>(result);
        EXPECT_EQ(error.message, "WRONG_PASSWORD");
        EXPECT_EQ(error.error, kPasswordChangedElsewhereText);
        ASSERT_FALSE(b->indicator->issues.empty());
        EXPECT_EQ(b->indicator->issues.back().first, kPasswordChangedElsewhereText);
        EXPECT_TRUE(b->indicator->issues.back().second);
        EXPECT_FALSE(wait(b->passwords->hasPassword()));
        for (const auto& row : wait(a->gateway->downloadRowsSince({}, std::nullopt)).rows) {
            EXPECT_NE(row.rowId, unsent);
        }

        if (uploadedAgain) {
            // The old password typed again is told the same, until the new one is typed.
            const SyncResult retold = b->sync();
            ASSERT_TRUE(std::holds_alternative<SyncError>(retold)) << describe(retold);
            EXPECT_EQ(std::get<SyncError>(retold).error, kPasswordChangedElsewhereText);
        }

        // With the new password b goes on, and what it sends opens on a.
        b->password = changed;
        const SyncResult again = b->sync();
        ASSERT_TRUE(isSuccess(again)) << describe(again);
        const SyncResult onA = a->sync();
        ASSERT_TRUE(isSuccess(onA)) << describe(onA);
        EXPECT_EQ(a->noteBody(unsent), "typed on b under the old password");
    }
};

TEST_F(PasswordChangedElsewhere, AfterTheCloudWasSealedAgain) {
    changeOnAThenSyncB(true);
}

TEST_F(PasswordChangedElsewhere, WhileTheCloudWaitsToBeUploadedAgain) {
    changeOnAThenSyncB(false);
}

TEST_F(PasswordChangedElsewhere, AfterAWatcherOrACheckAgreedOnTheNewSaltFirst) {
    changeOnAThenSyncB(true, FirstToSee::anotherCaller);
}

TEST_F(PasswordChangedElsewhere, AfterAnotherCallerAgreedOnTheNewSaltAndTheAppRestarted) {
    changeOnAThenSyncB(false, FirstToSee::anotherCallerThenARestart);
}

TEST_F(PasswordChangedElsewhere, OnTheFirstDeviceThatHadOnlyUploaded) {
    changeOnAThenSyncB(true, FirstToSee::thePass, true);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
