// SyncSaltCoordinator: makes sure all devices of an account derive their key from the same salt.
// The backend keeps it in one row of sync_rows ("__metadata__" / "__ENCRYPTION_SALT__") that is
// unique per user, so the first device to write it decides and every later one adopts it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/async/task.h"
#include "services/encryption/encryption_password_service.h"

namespace kestrova::services {

inline constexpr const char* kSaltRowId = "__ENCRYPTION_SALT__";

struct EncryptionSaltQueryResult {
    std::optional<std::string> salt;  // none for no row or an empty salt
    std::int64_t reads = 1;
    std::int64_t bytesRead = 0;
};

struct SaltSyncStats {
    std::int64_t reads = 0;
    std::int64_t writes = 0;
    std::int64_t bytesWritten = 0;
    std::int64_t bytesRead = 0;
    // The cloud's salt replaced another one stored here: the password was changed elsewhere.
    bool replacedStoredSalt = false;
    friend bool operator==(const SaltSyncStats&, const SaltSyncStats&) = default;
};

// The backend side of the salt row (the sync gateway implements it).
class EncryptionSaltGateway {
  public:
    virtual ~EncryptionSaltGateway() = default;
    virtual Task<EncryptionSaltQueryResult> readEncryptionSalt() = 0;
    // Inserts the row unless one exists; returns the salt the cloud holds afterwards (the given
    // text when the re-read finds none).
    virtual Task<std::string> saveEncryptionSalt(std::string saltBase64) = 0;
};

// The cloud had no salt and this device was not to write one.
class SaltWriteWithheld : public std::runtime_error {
  public:
    SaltWriteWithheld()
        : std::runtime_error("The encryption salt was not written: the account is gone") {}
};

class SyncSaltCoordinator {
  public:
    SyncSaltCoordinator(EncryptionSaltGateway& gateway, EncryptionPasswordService& passwords)
        : gateway_(gateway), passwords_(passwords) {}

    // `mayWrite`, when given, is asked before this device writes its own salt (the cloud had
    // none); false withholds the write and fails with SaltWriteWithheld. A device that synced
    // before and finds no salt may be looking at a deleted account: it confirms that first.
    Task<SaltSyncStats> sync(std::function<Task<bool>()> mayWrite = {});

  private:
    EncryptionSaltGateway& gateway_;
    EncryptionPasswordService& passwords_;
};

}  // namespace kestrova::services
