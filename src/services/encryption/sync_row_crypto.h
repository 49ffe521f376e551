// Encryption of synced rows and media files with the account's 32-byte key (AES-256-GCM).
// A row's plaintext is the compact JSON of its whole wire form; the encrypted row repeats the
// bookkeeping in clear. A media object is 0x01 | nonce (12) | tag (16) | cipher text, exactly
// 29 bytes longer than the file. The *InWorker calls run each batch or file on its own named
// thread and continue on the main loop; the plain functions do the same work on the caller's
// thread (tests, benchmarks, and the workers themselves).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "services/encryption/aes_gcm.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::services {

using cloud_sync::EncryptedSyncRow;
using cloud_sync::SyncRow;

inline constexpr std::uint8_t kMediaFormatVersion = 0x01;
inline constexpr std::size_t kMediaHeaderLength = 1 + kGcmNonceLength + kGcmTagLength;

struct SyncRowCryptoFailure {
    std::string tableName;
    std::string rowId;
    std::string error;
    friend bool operator==(const SyncRowCryptoFailure&, const SyncRowCryptoFailure&) = default;
};

// The rows that succeeded and the failures, each in input order.
template <typename Row>
struct SyncRowCryptoBatchResult {
    std::vector<Row> rows;
    std::vector<SyncRowCryptoFailure> failures;
};

SyncRowCryptoBatchResult<EncryptedSyncRow> encryptSyncRows(std::span<const std::uint8_t> key,
                                                           const std::vector<SyncRow>& rows);
SyncRowCryptoBatchResult<SyncRow> decryptSyncRows(const std::vector<EncryptedSyncRow>& rows,
                                                  std::span<const std::uint8_t> key);

Bytes encryptMedia(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> key);
// Throws SyncFormatException for a truncated object, an unknown version or a hash mismatch (a
// non-blank `expectedSha256`, trimmed, compared exactly with the lower-case digest), and
// AuthenticationError when the tag does not verify.
Bytes decryptMedia(const std::optional<std::string>& expectedSha256,
                   std::span<const std::uint8_t> key, std::span<const std::uint8_t> object);

// An empty list answers at once, without a thread.
Task<SyncRowCryptoBatchResult<EncryptedSyncRow>> encryptSyncRowsInWorker(Bytes key,
                                                                         std::vector<SyncRow> rows);
Task<SyncRowCryptoBatchResult<SyncRow>> decryptSyncRowsInWorker(std::vector<EncryptedSyncRow> rows,
                                                                Bytes key);
Task<Bytes> encryptMediaInWorker(Bytes bytes, Bytes key);
Task<Bytes> decryptMediaInWorker(std::optional<std::string> expectedSha256, Bytes key, Bytes bytes);

}  // namespace kestrova::services
