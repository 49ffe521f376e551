/*
 * Walks a file request from no session, through no password, to a grant and then a switched-off
 * sync, so that each step lacks just one condition. Every refusal has its own message, while a
 * grant carries the key.
 */
#include <gtest/gtest.h>

#include "account_test_support.h"
#include "features/cloud_sync/account/media_download_access.h"
#include "services/encryption/encryption_password_service.h"

namespace kestrova::cloud_account {
namespace {

using namespace testing;

using MediaAccess = cloud_sync::testing::SyncEngineTest;

TEST_F(MediaAccess, AFileIsFetchedOnlyWithTheSwitchASignInAndThePassword) {
    auto signedOut = std::make_unique<cloud_sync::testing::SyncDevice>(*server, folder / "out");
    AccountDevice nobody(*signedOut);
    auto refused = wait(mediaDownloadAccess(*nobody.account, *signedOut->passwords));
    EXPECT_EQ(refused.message, "Sign in to cloud sync to download this file.");

    auto device = addDevice();
    AccountDevice account(*device);
    // Dropping the password leaves the session open, so the refusal below has to come from the
    // password and not from the sign-in.
    wait(device->passwords->clearPassword());
    refused = wait(mediaDownloadAccess(*account.account, *device->passwords));
    EXPECT_EQ(refused.message, "Enter your encryption password to open synced files.");

    // The terms gate plays no part: the user opened the file.
    wait(device->passwords->savePassword("river stone lantern"));
    const auto granted = wait(mediaDownloadAccess(*account.account, *device->passwords));
    ASSERT_TRUE(granted.granted());
    EXPECT_EQ(granted.key->size(), 32U);

    // Session and password are still in place from the grant above, which leaves the switch as the
    // sole cause of this refusal.
    wait(account.account->setCloudSyncEnabled(false));
    refused = wait(mediaDownloadAccess(*account.account, *device->passwords));
    EXPECT_EQ(refused.message, "Cloud sync is off on this device, so files cannot be fetched.");
}

}  // namespace
}  // namespace kestrova::cloud_account
