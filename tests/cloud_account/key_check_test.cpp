// A password typed for a manual sync is checked against the newest row of the account's cloud
// copy before any pass runs.
#include <gtest/gtest.h>

#include "account_test_support.h"
#include "features/cloud_sync/account/manual_sync_key_check.h"
#include "services/encryption/encryption_password_service.h"
#include "services/encryption/sync_salt_coordinator.h"

namespace kestrova::cloud_account {
namespace {

using namespace testing;

using KeyCheck = cloud_sync::testing::SyncEngineTest;

TEST_F(KeyCheck, ThePasswordMustOpenTheNewestRow) {
    auto first = addDevice();
    // Nothing uploaded yet: any password opens an empty account.
    const auto key = wait(first->passwords->getOrDeriveKey(first->password));
    EXPECT_EQ(wait(checkKeyAgainstCloud(*first->gateway, key)), cloud_sync::CloudKeyCheck::noRows);
    first->createNote("secret");
    ASSERT_TRUE(cloud_sync::testing::isSuccess(first->sync()));
    EXPECT_EQ(wait(checkKeyAgainstCloud(*first->gateway, key)), cloud_sync::CloudKeyCheck::matches);

    // A second device derives its key from the account's salt: the right password matches,
    // another one does not.
    auto second = addDevice();
    wait(services::SyncSaltCoordinator(*second->gateway, *second->passwords).sync());
    wait(second->passwords->savePassword("a different password"));
    const auto wrong = wait(second->passwords->getOrDeriveKey("a different password"));
    EXPECT_EQ(wait(checkKeyAgainstCloud(*second->gateway, wrong)),
              cloud_sync::CloudKeyCheck::wrong);
    wait(second->passwords->savePassword(second->password));
    const auto right = wait(second->passwords->getOrDeriveKey(second->password));
    EXPECT_EQ(wait(checkKeyAgainstCloud(*second->gateway, right)),
              cloud_sync::CloudKeyCheck::matches);
}

}  // namespace
}  // namespace kestrova::cloud_account
