/*
 * Checks how devices settle on one encryption salt through a shared cloud row, and how secret
 * storage treats defaults, duplicates and errors. Each simulated device has its own store and
 * password service, with a gateway onto a common CloudSalt. A sync reads that row, offers the
 * local salt if it finds none, and adopts what the save returns. The storage tests inject failures
 * into an in-memory store, except the last, which uses the desktop keyring.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/async/run_until_complete.h"
#include "core/text/base64.h"
#include "services/encryption/sync_salt_coordinator.h"
#include "services/secure_storage/libsecret_store.h"
#include "services/secure_storage/secure_storage_service.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::services {
namespace {

// The backend's salt row shared by several devices: the first insert wins, later ones are
// ignored, as the unique key of sync_rows makes them.
struct CloudSalt {
    std::optional<std::string> row;
};

class FakeSaltGateway final : public EncryptionSaltGateway {
  public:
    explicit FakeSaltGateway(CloudSalt& cloud) : cloud_(cloud) {}
    Task<EncryptionSaltQueryResult> readEncryptionSalt() override {
        EncryptionSaltQueryResult result;
        // An empty row is reported like an absent one, though it still counts as bytes read below.
        if (cloud_.row && !cloud_.row->empty()) {
            result.salt = cloud_.row;
        }
        // A fixed size for any existing row lets the tests compare whole statistics exactly.
        result.bytesRead = cloud_.row ? 60 : 0;
        co_return result;
    }
    Task<std::string> saveEncryptionSalt(std::string salt) override {
        co_await onMain();  // lets a racing device read before this one writes
        // Tested after the hop, since the other device may have inserted its salt in the meantime;
        // the second writer must not replace the first.
        if (!cloud_.row) {
            cloud_.row = salt;
        }
        auto read = readEncryptionSalt();
        const auto again = co_await std::move(read);
        // The caller gets what the row holds, not what it offered, and that is how the losing
        // device learns the winner's salt. If the row is empty, the read yields nothing and the
        // caller's own salt comes back.
        co_return again.salt.value_or(salt);
    }

  private:
    // Held by reference so that several gateways see one row; the CloudSalt must outlive them.
    CloudSalt& cloud_;
};

struct Device {
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    // Members are initialised in declaration order, so store has to stay above the service that
    // takes it.
    EncryptionPasswordService passwords{store, std::make_shared<KeyDerivationService>()};
};

// Runs both syncs overlapping and returns their statistics in argument order, although the second
// is awaited first.
Task<std::pair<SaltSyncStats, SaltSyncStats>> race(SyncSaltCoordinator& a, SyncSaltCoordinator& b) {
    Completer<SaltSyncStats> first;
    auto run = [](SyncSaltCoordinator& coordinator, Completer<SaltSyncStats> out) -> Task<void> {
        auto sync = coordinator.sync();
        out.complete(co_await std::move(sync));
    };
    // Spawned rather than awaited, because a sync that ran to its end first would leave a row for
    // the other to find and there would be no race.
    spawn(run(a, first));
    auto second = b.sync();
    const SaltSyncStats statsB = co_await std::move(second);
    auto pending = first.future();
    const SaltSyncStats statsA = co_await std::move(pending);
    co_return std::make_pair(statsA, statsB);
}

TEST(SyncSaltCoordinator, TwoDevicesRacingEndWithTheSameSalt) {
    CloudSalt cloud;
    Device one;
    Device two;
    FakeSaltGateway gatewayOne(cloud);
    FakeSaltGateway gatewayTwo(cloud);
    SyncSaltCoordinator a(gatewayOne, one.passwords);
    SyncSaltCoordinator b(gatewayTwo, two.passwords);
    const auto [statsA, statsB] = runUntilComplete(race(a, b));
    ASSERT_TRUE(cloud.row);
    EXPECT_EQ(one.store->peek(kEncryptionSaltKey), cloud.row);
    EXPECT_EQ(two.store->peek(kEncryptionSaltKey), cloud.row);
    // 44 is the base64 length of a 32-byte salt: 11 groups of 4 characters. The final 0 on both
    // sides shows that each device read before either had written, and the loser counts its upload
    // too.
    EXPECT_EQ(statsA, (SaltSyncStats{2, 1, 44, 0}));
    EXPECT_EQ(statsB, (SaltSyncStats{2, 1, 44, 0}));

    // A later pass finds the row and only reads.
    EXPECT_EQ(runUntilComplete(a.sync()), (SaltSyncStats{1, 0, 0, 60}));
}

TEST(SyncSaltCoordinator, AnEmptyCloudSaltCountsAsNoneAndTheDeviceKeepsItsOwn) {
    // This is a row that exists with empty text, not a missing row, so the save leaves it alone
    // and falls back to the device's salt.
    CloudSalt cloud{std::string()};
    Device device;
    FakeSaltGateway gateway(cloud);
    SyncSaltCoordinator coordinator(gateway, device.passwords);
    // The store starts without a salt, so this call makes one, and the sync must leave it in
    // place.
    const std::string local = runUntilComplete(device.passwords.localSaltBase64());
    EXPECT_EQ(runUntilComplete(coordinator.sync()), (SaltSyncStats{2, 1, 44, 60}));
    EXPECT_EQ(device.store->peek(kEncryptionSaltKey), local);
}

TEST(SecureStorageService, SwitchDefaultsAndErrorTexts) {
    auto store = std::make_shared<MemorySecretStore>();
    SecureStorageService service(store);
    EXPECT_TRUE(runUntilComplete(service.isCloudSyncEnabled()));
    // The comparison is case-sensitive: upper-case text reads as off, while no value at all reads
    // as on.
    runUntilComplete(service.write(kCloudSyncEnabledKey, "TRUE"));
    EXPECT_FALSE(runUntilComplete(service.isCloudSyncEnabled()));
    runUntilComplete(service.setCloudSyncEnabled(true));
    EXPECT_TRUE(runUntilComplete(service.isCloudSyncEnabled()));

    // Here the texts are empty and only the numeric code tells the reason, yet the write is still
    // repeated.
    store->failNextWrites(1, SecretStoreError("", "", "", -25299));
    runUntilComplete(service.write("sensitive_pin_v1", "record"));
    EXPECT_EQ(store->peek("sensitive_pin_v1"), "record");

    // Two failures use up the single repeat, so the second error surfaces with the key name in
    // front of its text.
    store->failNextWrites(2, SecretStoreError("", "duplicate item"));
    try {
        runUntilComplete(service.write("k", "v"));
        FAIL();
    } catch (const cloud_sync::SecureStorageException& error) {
        EXPECT_EQ(error.message(), "Failed to write k: duplicate item");
    }
    store->failNextReads(1, SecretStoreError("dbus", "no keyring"));
    try {
        runUntilComplete(service.isCloudSyncEnabled());
        FAIL();
    } catch (const cloud_sync::SecureStorageException& error) {
        EXPECT_EQ(error.message(), "Failed to read cloud sync status: no keyring");
    }
}

// Needs a session bus with an unlocked keyring: scripts/run-tests provides both.
TEST(LibsecretStore, RoundTripOnTheDesktopKeyring) {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        GTEST_SKIP() << "no session bus; run under scripts/run-tests";
    }
    SecureStorageService service(std::make_shared<LibsecretStore>());
    // The keyring is shared with the user's session, and the process id keeps simultaneous runs
    // from using the same entry.
    const std::string key = "kestrova-test-" + std::to_string(::getpid());
    runUntilComplete(service.write(key, "first"));
    // Replaces an existing entry, with bytes outside ASCII that have to come back unchanged.
    runUntilComplete(service.write(key, "second \xE2\x9C\x93"));
    EXPECT_EQ(runUntilComplete(service.read(key)), "second \xE2\x9C\x93");
    runUntilComplete(service.remove(key));
    EXPECT_EQ(runUntilComplete(service.read(key)), std::nullopt);
    runUntilComplete(service.remove(key));  // removing an absent key is no error
}

}  // namespace
}  // namespace kestrova::services
