/*
 * Hands a batch and its key to the worker-side row cipher, waits for it, and rebuilds the answer
 * in the import's own types.
 */
#include "features/cloud_sync/services/sync_import_decryptor.h"

#include "services/encryption/sync_row_crypto.h"

namespace kestrova::cloud_sync {

using services::Bytes;
using services::SyncRowCryptoBatchResult;
using services::SyncRowCryptoFailure;
namespace {

Task<DecryptedBatch> decrypt(std::vector<EncryptedSyncRow> rows, Bytes key) {
    auto opening = services::decryptSyncRowsInWorker(std::move(rows), std::move(key));
    SyncRowCryptoBatchResult<SyncRow> opened = co_await std::move(opening);
    DecryptedBatch batch;
    batch.rows = std::move(opened.rows);
    // Failed rows travel beside the readable ones, so one bad row does not cost the batch the
    // others.
    for (SyncRowCryptoFailure& failure : opened.failures) {
        batch.failures.push_back(
            {std::move(failure.tableName), std::move(failure.rowId), std::move(failure.error)});
    }
    co_return batch;
}

}  // namespace

RowDecryptor syncImportDecryptor() {
    return &decrypt;
}

}  // namespace kestrova::cloud_sync
