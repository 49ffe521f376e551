// SyncSaltCoordinator: makes sure all devices of an account derive their key from the same salt.
// The backend keeps it in one row of sync_rows ("__metadata__" / "__ENCRYPTION_SALT__") that is
// unique per user, so the first device to write it decides and every later one adopts it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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

class SyncSaltCoordinator {
  public:
    SyncSaltCoordinator(EncryptionSaltGateway& gateway, EncryptionPasswordService& passwords)
        : gateway_(gateway), passwords_(passwords) {}

    Task<SaltSyncStats> sync();

  private:
    EncryptionSaltGateway& gateway_;
    EncryptionPasswordService& passwords_;
};

}  // namespace kestrova::services
