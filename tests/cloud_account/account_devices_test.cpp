/*
 * Runs whole sync passes of several devices against one test server to check who may read and
 * upload what. Devices meet just through the server: one writes a note and syncs, another signs in
 * and syncs, and the result of `sync` is either a success or a SyncError with a code. The order
 * matters, because a device's notes get their owner in the first successful pass, and a later
 * change of account is judged against that owner.
 */
#include <gtest/gtest.h>

#include "account_test_support.h"
#include "features/cloud_sync/engine/local_data_owner.h"

namespace kestrova::cloud_account {
namespace {

using namespace testing;
using cloud_sync::SyncError;
using cloud_sync::SyncErrorCode;
using cloud_sync::testing::describe;
using cloud_sync::testing::isSuccess;

using AccountDevices = cloud_sync::testing::SyncEngineTest;

TEST_F(AccountDevices, EncryptionPasswordSetOnOneDeviceOpensTheDataOnAnother) {
    auto first = addDevice();
    first->password = "Plum-orchard-42";
    const std::string note = first->createNote("written on the first device");
    // The second `sync` in the message runs just when the check has failed, since gtest evaluates
    // the streamed text only then.
    ASSERT_TRUE(isSuccess(first->sync())) << describe(first->sync());

    auto second = addDevice();
    // The password is what the device answers when asked for it, so a wrong one can be replaced by
    // the right one before the next pass.
    second->password = "not the password";
    const auto wrong = second->sync();
    ASSERT_TRUE(std::holds_alternative<SyncError>(wrong)) << describe(wrong);
    EXPECT_EQ(std::get<SyncError>(wrong).code, SyncErrorCode::wrongPassword);
    EXPECT_FALSE(wait(second->passwords->hasPassword()));  // a wrong entry is not kept

    second->password = "Plum-orchard-42";
    const auto right = second->sync();
    ASSERT_TRUE(isSuccess(right)) << describe(right);
    EXPECT_EQ(second->noteBody(note), "written on the first device");
}

TEST_F(AccountDevices, AnotherAccountsNotesPauseSyncForTheMismatchPrompt) {
    auto device = addDevice();  // the test account owns what this device writes
    device->createNote("belongs to the first account");
    ASSERT_TRUE(isSuccess(device->sync()));
    AccountDevice account(*device);

    wait(device->client->auth().signOut());
    wait(device->client->auth().signUp("other@example.com", "correct horse"));
    // Tells the account side of the new session before the next pass, as the sign-in above went
    // directly to the client.
    account.account->sessionChanged();
    const auto paused = device->sync();
    ASSERT_TRUE(std::holds_alternative<SyncError>(paused)) << describe(paused);
    EXPECT_EQ(std::get<SyncError>(paused).code, SyncErrorCode::accountMismatch);
    const auto& mismatch = device->mismatches->current();
    // The mismatch names both sides: the account now signed in and the owner recorded for the
    // local notes.
    ASSERT_TRUE(mismatch);
    EXPECT_EQ(mismatch->email, "other@example.com");
    EXPECT_EQ(mismatch->owner.email, email);
    // Nothing of the first account reached the second one.
    auto fresh = std::make_unique<cloud_sync::testing::SyncDevice>(*server, folder / "fresh");
    // A clean device on the second account downloads what the server holds for it, which shows
    // from outside that the paused pass uploaded nothing.
    wait(fresh->client->auth().signInWithPassword("other@example.com", "correct horse"));
    ASSERT_TRUE(isSuccess(fresh->sync()));
    EXPECT_EQ(fresh->count("SELECT COUNT(*) FROM thoughts WHERE body = 'belongs to the first "
                           "account'"),
              0);
}

}  // namespace
}  // namespace kestrova::cloud_account
