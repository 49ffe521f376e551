// SupabaseSyncService: the sync engine's gateway to its data on the backend (table sync_rows).
// This part holds the two session checks every call makes and the encryption-salt row; the
// uploads and downloads build on the same checks.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "services/backend/backend_client.h"
#include "services/backend/sync_upload_types.h"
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

    // Rows of other devices after the sequence cursor, in pages of 1000; by time and key order
    // (from the time cursor) when the backend lacks the sequence column.
    // Given a page sink, each page's rows go to it as they arrive (awaited before the next page
    // is read) and stay out of the result, so the caller holds one page at a time.
    using DownloadProgress = std::function<void(std::int64_t keptSoFar)>;
    using DownloadPageSink = std::function<Task<void>(std::vector<cloud_sync::EncryptedSyncRow>)>;
    Task<DownloadRowsResult> downloadChangedRows(DownloadProgress progress,
                                                 std::optional<DateTime> timeCursor,
                                                 std::optional<std::int64_t> sequenceCursor,
                                                 DownloadPageSink sink = {});
    Task<DownloadRowsResult> downloadRowsSince(DownloadProgress progress,
                                               std::optional<std::int64_t> sequenceCursor,
                                               DownloadPageSink sink = {});
    Task<DownloadRowsResult> downloadRowsByKeyset(DownloadProgress progress,
                                                  std::optional<DateTime> timeCursor,
                                                  DownloadPageSink sink = {});
    // Every row of the named tables.
    Task<DownloadRowsResult> downloadTableRows(std::set<std::string> tableNames);
    // The user's newest live data row, to check an encryption password against; none when the
    // account holds no data yet. SyncDownloadException on failure (an expired session rethrows).
    Task<std::optional<cloud_sync::EncryptedSyncRow>> fetchKeyCheckRow();
    // The cloud's current copies of the outcomes' rows (conflict winners), 200 ids to a read.
    Task<DownloadRowsResult> downloadRowsByKeys(std::vector<UploadRowOutcome> outcomes);

    // Compare-and-set upload in slices of 200 (two in flight): each row names the cloud version
    // it replaces; rows the cloud already holds or has overtaken are held back before the call.
    // `sentBefore`, when given, says whether this very row (time and version) was acknowledged
    // earlier: the cloud copy of the same instant and writer is only taken for this row then,
    // since local times are whole seconds and two edits can share one.
    using SentBefore = std::function<bool(const cloud_sync::EncryptedSyncRow&)>;
    Task<UploadRowsResult> uploadRows(std::vector<cloud_sync::EncryptedSyncRow> rows,
                                      SentBefore sentBefore = {});

    // The cloud's version, time and writer of the rows named by (table, row id), by row key;
    // 200 ids to a read.
    Task<std::map<std::string, CloudRowState>> readCloudRowStates(
        std::vector<std::pair<std::string, std::string>> keys);

    // Deletes the user's note, folder, chat and message tombstones older than `cutoff`; the
    // number deleted (0 on any failure but an expired session).
    Task<std::int64_t> deleteExpiredTombstones(DateTime cutoff);

    // record_sync_usage_event with the given named parameters; failures are swallowed.
    Task<void> recordUsageEvent(Json params);

    BackendClient& client() const noexcept { return client_; }

  private:
    // One slice: compare-and-set, the plain upsert where the backend lacks the procedure;
    // SyncUploadException "Failed to upload rows: ..." (an expired session rethrows).
    Task<UploadRowsResult> uploadSliceOrFail(std::vector<cloud_sync::EncryptedSyncRow> slice,
                                             SentBefore sentBefore);
    Task<UploadRowsResult> uploadSlice(std::vector<cloud_sync::EncryptedSyncRow> rows,
                                       std::string userId, SentBefore sentBefore);
    Task<UploadRowsResult> uploadLegacy(std::vector<cloud_sync::EncryptedSyncRow> rows,
                                        std::string userId, SentBefore sentBefore);

    BackendClient& client_;
};

}  // namespace kestrova::backend
