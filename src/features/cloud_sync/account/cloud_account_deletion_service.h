// Deletes the cloud account and its synced data through the backend's "delete-account"
// function, then forgets on this device everything that tied it to the account (sync
// bookkeeping, encryption secrets, the switch, the session) while keeping every note and file.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/async/task.h"

namespace kestrova::db {
class AppDatabase;
}
namespace kestrova::services {
class EncryptionPasswordService;
}
namespace kestrova::cloud_sync {
class LocalDataOwnerService;
}

namespace kestrova::cloud_account {

class CloudAccount;

class CloudAccountDeletionException : public std::runtime_error {
  public:
    CloudAccountDeletionException(std::string code, const std::string& message)
        : std::runtime_error(message), code_(std::move(code)) {}
    const std::string& code() const noexcept { return code_; }
    std::string toString() const {
        return "CloudAccountDeletionException(" + code_ + "): " + what();
    }

  private:
    std::string code_;
};

struct CloudAccountDeletionDependencies {
    std::function<std::shared_ptr<db::AppDatabase>()> database;
    std::shared_ptr<CloudAccount> account;
    std::shared_ptr<services::EncryptionPasswordService> passwords;
    std::shared_ptr<cloud_sync::LocalDataOwnerService> owners;
    // Stops the local-change watcher and drops what it waited to upload.
    std::function<void()> stopWatcher = [] {};
    std::chrono::milliseconds limit{12000};
};

class CloudAccountDeletionService {
  public:
    explicit CloudAccountDeletionService(CloudAccountDeletionDependencies dependencies)
        : deps_(std::move(dependencies)) {}

    Task<void> deleteCloudAccount();
    Task<void> cleanUpLocalAccountData();

  private:
    CloudAccountDeletionDependencies deps_;
};

}  // namespace kestrova::cloud_account
