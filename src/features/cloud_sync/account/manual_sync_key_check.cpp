/*
 * Tests a key by decrypting one row fetched from the cloud: no row gives noRows, otherwise the
 * outcome of the decryption decides between matches and wrong.
 */
#include "features/cloud_sync/account/manual_sync_key_check.h"

#include "services/backend/supabase_sync_service.h"
#include "services/encryption/sync_row_crypto.h"

namespace kestrova::cloud_account {

Task<cloud_sync::CloudKeyCheck> checkKeyAgainstCloud(backend::SupabaseSyncService& gateway,
                                                     services::Bytes key) {
    auto fetching = gateway.fetchKeyCheckRow();
    std::optional<cloud_sync::EncryptedSyncRow> row = co_await std::move(fetching);
    if (!row) {
        co_return cloud_sync::CloudKeyCheck::noRows;
    }
    std::vector<cloud_sync::EncryptedSyncRow> rows;
    rows.push_back(std::move(*row));
    auto decrypting = services::decryptSyncRowsInWorker(std::move(rows), std::move(key));
    const auto result = co_await std::move(decrypting);
    // Both tests are needed: an empty result without a failure would prove nothing, so only a row
    // that was really decrypted counts as a match.
    co_return result.failures.empty() && !result.rows.empty() ? cloud_sync::CloudKeyCheck::matches
                                                              : cloud_sync::CloudKeyCheck::wrong;
}

}  // namespace kestrova::cloud_account
