// SupabaseSyncService: the sync engine's gateway to its data on the backend (table sync_rows).
// This part holds the two session checks every call makes and the encryption-salt row; the
// uploads and downloads build on the same checks.
#pragma once

#include <exception>
#include <string>

#include "services/backend/backend_client.h"
#include "services/encryption/sync_salt_coordinator.h"

namespace kestrova::backend {

inline constexpr const char* kSyncRowsTable = "sync_rows";

class SupabaseSyncService : public services::EncryptionSaltGateway {
  public:
    explicit SupabaseSyncService(BackendClient& client) : client_(client) {}

    // The signed-in user's id; SessionExpiredException "Please sign in to continue syncing."
    std::string requireUserId() const;

    // Rethrows a SessionExpiredException as it is, throws SessionExpiredException "Your session
    // expired. Please sign in again." for an error whose text (an auth error's message) holds
    // "jwt expired", "session expired", "invalid jwt" or "invalid token" in any case, and
    // returns for anything else.
    static void rethrowIfSessionExpired(const std::exception_ptr& error);

    Task<services::EncryptionSaltQueryResult> readEncryptionSalt() override;
    Task<std::string> saveEncryptionSalt(std::string saltBase64) override;

    BackendClient& client() const noexcept { return client_; }

  private:
    BackendClient& client_;
};

}  // namespace kestrova::backend
