/*
 * Adapts the worker-thread row decryption to cloud_sync::RowDecryptor by repacking its result as a
 * cloud_sync::DecryptedBatch.
 */
#include "services/encryption/sync_import_decryptor.h"

#include "services/encryption/sync_row_crypto.h"

namespace kestrova::services {
namespace {

Task<cloud_sync::DecryptedBatch> decrypt(std::vector<EncryptedSyncRow> rows, Bytes key) {
    auto opening = decryptSyncRowsInWorker(std::move(rows), std::move(key));
    SyncRowCryptoBatchResult<SyncRow> opened = co_await std::move(opening);
    cloud_sync::DecryptedBatch batch;
    batch.rows = std::move(opened.rows);
    // A row that fails to decrypt arrives here as an entry, not an exception, so the batch's other
    // rows still reach the caller.
    for (SyncRowCryptoFailure& failure : opened.failures) {
        batch.failures.push_back(
            {std::move(failure.tableName), std::move(failure.rowId), std::move(failure.error)});
    }
    co_return batch;
}

}  // namespace

cloud_sync::RowDecryptor syncImportDecryptor() {
    return &decrypt;
}

}  // namespace kestrova::services
