#include "services/encryption/sync_salt_coordinator.h"

namespace kestrova::services {

Task<SaltSyncStats> SyncSaltCoordinator::sync(std::function<Task<bool>()> mayWrite) {
    auto read = gateway_.readEncryptionSalt();
    const EncryptionSaltQueryResult cloud = co_await std::move(read);
    if (cloud.salt) {
        auto adopt = passwords_.adoptSalt(*cloud.salt);
        const bool replaced = co_await std::move(adopt);
        co_return SaltSyncStats{1, 0, 0, cloud.bytesRead, replaced};
    }
    if (mayWrite) {
        auto asking = mayWrite();
        if (!co_await std::move(asking)) {
            throw SaltWriteWithheld();
        }
    }
    auto localRead = passwords_.localSaltBase64();
    const std::string local = co_await std::move(localRead);
    auto save = gateway_.saveEncryptionSalt(local);
    const std::string agreed = co_await std::move(save);
    // Recorded as agreed either way. When another device saved its salt first (a race of first
    // syncs) this device's own was never used for the cloud copy: nothing changed elsewhere.
    auto adopt = passwords_.adoptSalt(agreed);
    co_await std::move(adopt);
    co_return SaltSyncStats{2, 1, static_cast<std::int64_t>(local.size()), cloud.bytesRead};
}

}  // namespace kestrova::services
