/*
 * Runs the cloud reset service against a device that has really synced, then compares what the
 * cloud holds with what the device holds. Each test syncs first, notes the salt, runs one
 * operation of the service and reads both sides again. Clearing must keep the salt, while a rekey
 * must replace it.
 */
#include <gtest/gtest.h>

#include "account_test_support.h"
#include "features/cloud_sync/engine/cloud_data_reset_service.h"
#include "services/backend/backend_client.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"

namespace kestrova::cloud_account {
namespace {

using namespace testing;
using cloud_sync::testing::describe;
using cloud_sync::testing::isSuccess;

class CloudResetFlow : public cloud_sync::testing::SyncEngineTest {
  protected:
    // The service gets raw pointers to the orchestrator and preferences, so the device must
    // outlive it. In the tests it is a temporary that lasts until the surrounding wait() returns.
    std::unique_ptr<cloud_sync::CloudDataResetService> resetter(
        cloud_sync::testing::SyncDevice& d) {
        cloud_sync::CloudDataResetDependencies deps;
        deps.database = d.database;
        deps.gateway = d.gateway;
        deps.orchestrator = d.orchestrator.get();
        deps.outbox = d.outbox;
        deps.passwords = d.passwords;
        PreferencesStore* prefs = d.preferences.get();
        deps.preferences = [prefs] { return prefs; };
        return std::make_unique<cloud_sync::CloudDataResetService>(deps);
    }
    // The count includes the salt row, so an account with no content left still gives 1.
    std::int64_t cloudRows(cloud_sync::testing::SyncDevice& d) {
        const auto rows = wait(d.client->from("sync_rows").select("row_id").execute());
        return static_cast<std::int64_t>(rows.size());
    }
    // A missing salt reads as an empty string.
    std::string cloudSalt(cloud_sync::testing::SyncDevice& d) {
        return wait(d.gateway->readEncryptionSalt()).salt.value_or("");
    }
};

TEST_F(CloudResetFlow, ResetEmptiesTheCloudCopyAndTheNextPassUploadsItAgain) {
    auto device = addDevice();
    device->createNote("one");
    device->createNote("two");
    ASSERT_TRUE(isSuccess(device->sync()));
    const std::int64_t before = cloudRows(*device);
    // With the salt row alone, the checks below would pass without any content having been cleared
    // or uploaded again.
    ASSERT_GT(before, 1);
    const std::string salt = cloudSalt(*device);

    wait(resetter(*device)->clearCloudData(device->password));
    EXPECT_EQ(cloudRows(*device), 1);  // the salt row only
    EXPECT_EQ(cloudSalt(*device), salt);
    const auto again = device->sync();
    ASSERT_TRUE(isSuccess(again)) << describe(again);
    EXPECT_EQ(cloudRows(*device), before);
}

TEST_F(CloudResetFlow, RekeyWritesANewSaltAndMarksUploadedFilesForUploadAgain) {
    auto device = addDevice();
    device->createNote("secret");
    ASSERT_TRUE(isSuccess(device->sync()));
    // Inserted after the sync, so that pass never handles this row and the rekey finds it still
    // marked as uploaded.
    wait(device->database->customInsert(
        "INSERT INTO media_assets (asset_id, thought_id, status, local_path, remote_object_path) "
        "VALUES ('pic', 1, 'uploaded', '/tmp/pic.png', 'u/pic.enc')",
        {}, {}));
    const std::string oldSalt = cloudSalt(*device);

    wait(resetter(*device)->rekey(device->password, "Brand-new-passphrase-9"));
    const std::string newSalt = cloudSalt(*device);
    // A lost salt would also differ from the old one, so it is ruled out first.
    EXPECT_FALSE(newSalt.empty());
    EXPECT_NE(newSalt, oldSalt);
    // The key comes from password and salt together, so the device must hold the new value of
    // both.
    EXPECT_EQ(wait(device->passwords->localSaltBase64()), newSalt);
    EXPECT_EQ(wait(device->passwords->getPassword()), "Brand-new-passphrase-9");
    EXPECT_EQ(device->count("SELECT COUNT(*) FROM media_assets WHERE asset_id = 'pic' AND "
                            "status = 'pending_upload' AND remote_object_path IS NULL"),
              1);
}

}  // namespace
}  // namespace kestrova::cloud_account
