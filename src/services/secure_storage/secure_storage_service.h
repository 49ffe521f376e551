// SecureStorageService: the app's one wrapper over the secret store for the PIN records, the
// cloud-sync switch and the clean-up after an account deletion. Every store failure becomes a
// SecureStorageException whose message names the key; nothing is cached.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "services/secure_storage/secret_store.h"

namespace kestrova::services {

inline constexpr const char* kCloudSyncEnabledKey = "is_cloud_sync_enabled";

class SecureStorageService {
  public:
    explicit SecureStorageService(std::shared_ptr<SecretStore> store) : store_(std::move(store)) {}

    Task<std::optional<std::string>> read(std::string key);
    Task<void> write(std::string key, std::string value);
    Task<void> remove(std::string key);

    // True when the switch was never written; otherwise whether it is exactly "true".
    Task<bool> isCloudSyncEnabled();
    Task<void> setCloudSyncEnabled(bool enabled);

    // The write with one repeat after a duplicate-item error (see writeWithDuplicateRetry).
    Task<void> writeWithDuplicateRecovery(std::string key, std::string value);

  private:
    std::shared_ptr<SecretStore> store_;
};

}  // namespace kestrova::services
