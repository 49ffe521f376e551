// SyncOrchestrator: one full synchronisation pass between the local database and the user's
// encrypted copy on the backend. Passes queue behind each other and never overlap; each agrees
// on the salt, gets the key, downloads and imports what changed in the cloud (holding the cursors
// at any row that failed), exports and uploads what changed here with compare-and-set, imports
// the cloud's winners of conflicts, purges old tombstones, stores cursors and status in the
// sync_metadata row, records usage and answers one SyncResult. An expired session is refreshed
// once and the pass run again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/started_task.h"
#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/query/database.h"
#include "features/cloud_sync/engine/sync_engine_ports.h"
#include "features/cloud_sync/engine/sync_quota_block.h"
#include "features/cloud_sync/models/sync_result.h"
#include "services/backend/sync_upload_types.h"

namespace kestrova::db {
class AppDatabase;
}
namespace kestrova::services {
struct SaltSyncStats;
}
namespace kestrova::backend {
class SupabaseSyncService;
}
namespace kestrova::services {
class EncryptionPasswordService;
}

namespace kestrova::cloud_sync {

class SyncImportService;
class SyncExportService;
class SyncIdService;
class TombstoneCleaner;
class SyncOutboxService;
class MediaSyncService;

inline constexpr const char* kPinnedRepairKey = "sync.pinned_repair_completed.v1";
inline constexpr const char* kWholeLibraryUploadPrefix = "sync.whole_library_upload.v1.";
// The earliest row that failed to import, and how many passes in a row it failed.
inline constexpr const char* kImportFailureKey = "sync.import_failure.v1";
// How many rows were given up on after failing kParkAfterFailures passes in a row.
inline constexpr const char* kParkedRowsKey = "sync.parked_rows.v1";
inline constexpr std::int64_t kParkAfterFailures = 3;
// The table catch-up keys already fetched whole (sorted).
inline constexpr const char* kTableCatchUpKey = "sync.table_catch_up.v1";

struct SyncOrchestratorDependencies {
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<backend::SupabaseSyncService> gateway;
    std::shared_ptr<SyncImportService> importer;
    std::shared_ptr<SyncExportService> exporter;
    std::shared_ptr<services::EncryptionPasswordService> passwords;
    std::shared_ptr<TombstoneCleaner> tombstones;
    std::shared_ptr<SyncIdService> syncIds;     // null: no backfill stage
    std::shared_ptr<SyncOutboxService> outbox;  // null: nothing waits to be sent
    std::shared_ptr<MediaSyncService> media;    // null: no media stage
    std::shared_ptr<SyncIndicatorPort> indicator = std::make_shared<SyncIndicatorPort>();
    std::shared_ptr<SyncWatcherPort> watcher = std::make_shared<SyncWatcherPort>();
    LocalDataOwnerCheck ownerCheck;           // unset: no ownership step
    SyncQuotaBlock::StoreOpener preferences;  // unset: no store
    std::function<std::optional<std::string>()> appVersion = [] {
        return std::optional<std::string>();
    };
    std::function<DateTime()> clock = [] { return DateTime::nowUtc(); };
    // Around each pass (the activity state's running sources).
    std::function<void(SyncActivitySource)> onPassBegin = [](SyncActivitySource) {};
    std::function<void(SyncActivitySource)> onPassEnd = [](SyncActivitySource) {};
    // Every failure that ended a pass (the app counts database lock errors toward a reopen).
    std::function<void(std::exception_ptr)> onPassFailure = [](std::exception_ptr) {};
    // Awaited once in every pass, before the lists that watch the notes read what it wrote (a
    // large download holds them until then) and before onPassEnd: as soon as the pass has written
    // its last note (its bookkeeping after that runs beside the lists' read), or after the pass
    // when it ended before then. What the app changes here because of the pass (the welcome
    // notes it retires once the account's own notes are here) is read together with the pass's
    // own writes, never shown a moment before them. Failures are logged; they do not change the
    // pass's result.
    std::function<Task<void>()> beforeListsRead;
    // The auth server said the signed-in account no longer exists (deleted on another device):
    // what this device lets go of. Unset: the session is signed out.
    std::function<Task<void>()> onAccountDeleted;
};

// The counters and marks of one pass.
struct SyncPassMetrics {
    std::int64_t downloadedRows = 0, uploadedRows = 0, uploadedMedia = 0, deletedMedia = 0;
    std::int64_t egressBytes = 0, ingressBytes = 0, readRequests = 0, writeRequests = 0;
    std::int64_t conflicts = 0, autoFixedConflicts = 0;
    bool notesQuotaExceeded = false, filesQuotaExceeded = false, refusedThisPass = false;
    // Well-formed rows the key (known good) could not open: sealed with another password.
    bool foreignKeyRows = false;
    std::optional<DateTime> maxDownloadedUpdatedAt, uploadCursorCandidate;
    std::optional<std::int64_t> maxDownloadedServerSeq, earliestFailedRowServerSeq;
    std::optional<DateTime> earliestFailedRowUpdatedAt;

    void accountFailedRows(const SyncSuccess& imported);
    void accountDownloaded(const std::vector<EncryptedSyncRow>& rows, std::int64_t reads);
};

// "Downloaded <d> rows, uploaded <u> rows" with the optional media, limit and auto-fix parts.
std::string syncSuccessMessage(const SyncPassMetrics& metrics);
// The stored download cursors after a pass.
std::optional<DateTime> nextDownloadTimeCursor(const std::optional<DateTime>& stored,
                                               const SyncPassMetrics& metrics);
std::optional<std::int64_t> nextDownloadSequence(const std::optional<std::int64_t>& stored,
                                                 const SyncPassMetrics& metrics);

class SyncOrchestrator {
  public:
    // Outlives every pass it started (the app holds it for the process; tests await them).
    explicit SyncOrchestrator(SyncOrchestratorDependencies dependencies);

    // Queues one pass; its own result, after every earlier pass has finished.
    Task<SyncResult> sync(std::string password, SyncActivitySource source,
                          bool forceFullSync = false);

    SyncQuotaBlock& quotaBlock() noexcept { return quota_; }
    // Rows the download gave up on (shown beside the sync status).
    std::int64_t parkedRowCount() const;

    struct PassContext;  // one pass's state (sync_pass_context.h)

  private:
    Task<void> runQueued(Completer<void> previous, Completer<void> done,
                         Completer<SyncResult> result, std::string password,
                         SyncActivitySource source, bool forceFullSync);
    Task<SyncResult> syncOnce(std::string password, SyncActivitySource source, bool forceFullSync,
                              bool allowSessionRecoveryRetry);
    Task<SyncResult> passBody(std::shared_ptr<PassContext> pass);
    // passBody's stages, in order; a stage that ends the pass early gives its result.
    struct PassStart;
    Task<PassStart> startPass(std::shared_ptr<PassContext> pass);
    Task<std::optional<SyncResult>> checkAccount(std::shared_ptr<PassContext> pass);
    Task<std::optional<SyncResult>> agreeSalt(std::shared_ptr<PassContext> pass,
                                              std::optional<services::SaltSyncStats>& salt);
    Task<std::optional<SyncResult>> deriveKey(std::shared_ptr<PassContext> pass,
                                              services::SaltSyncStats salt);
    Task<std::optional<SyncResult>> downloadStage(std::shared_ptr<PassContext> pass);
    Task<void> uploadStage(std::shared_ptr<PassContext> pass, PassStart start);
    Task<void> cleanUpStage(std::shared_ptr<PassContext> pass);
    Task<SyncResult> finishPass(std::shared_ptr<PassContext> pass);
    Task<SyncResult> failurePath(std::shared_ptr<PassContext> pass, std::exception_ptr failure);
    // Once per pass, as soon as it has written its last note (or as it ends, when it never got
    // there): beforeListsRead, then the lists' hold of `pass` (when given) ends.
    Task<void> releaseLists(std::shared_ptr<PassContext> pass);

    Task<std::optional<SyncResult>> downloadAndImport(std::shared_ptr<PassContext> pass);
    // A download from the beginning stores the account's folders before its notes.
    Task<bool> importFoldersFirst(std::shared_ptr<PassContext> pass);
    struct DownloadedPages;  // what the pages of one download came to (sync_pass_download.cpp)
    Task<std::optional<SyncResult>> downloadPages(std::shared_ptr<PassContext> pass,
                                                  std::shared_ptr<DownloadedPages> pages);
    Task<void> importDownloadedPage(std::shared_ptr<PassContext> pass,
                                    std::shared_ptr<DownloadedPages> pages,
                                    std::vector<EncryptedSyncRow> rows);
    struct OpenedPage;  // a page decrypting while the one before it is imported
    Task<bool> storeDownloadedPage(std::shared_ptr<PassContext> pass,
                                   std::shared_ptr<DownloadedPages> pages,
                                   std::shared_ptr<OpenedPage> page);
    Task<SyncResult> wrongPassword(std::shared_ptr<PassContext> pass);
    // Tables added to sync after the cursors moved on are fetched whole once.
    Task<void> catchUpNewTables(std::shared_ptr<PassContext> pass, bool downloadedEverything);
    // False (and the session signed out) when the auth server says the account was deleted.
    Task<bool> accountStillExists();
    // Whether the key opens the account's newest live row; none when the cloud holds none.
    Task<std::optional<bool>> keyOpensNewestCloudRow(std::vector<std::uint8_t> key);
    Task<void> uploadLocalChanges(std::shared_ptr<PassContext> pass);
    Task<void> uploadWithoutMap(std::shared_ptr<PassContext> pass);
    struct SealedBatch;  // one upload batch, encrypted (sync_pass_upload.cpp)
    Task<SealedBatch> sealBatch(std::shared_ptr<PassContext> pass, std::vector<SyncRow> batch);
    Task<void> syncMedia(std::shared_ptr<PassContext> pass);
    Task<std::vector<SyncRow>> raiseOverCloudVersions(std::vector<SyncRow> rows);
    Task<void> settleConflicts(std::shared_ptr<PassContext> pass,
                               std::vector<backend::UploadRowOutcome> conflicts);
    Task<void> writeMetadata(std::int64_t rowId, std::string status,
                             std::optional<std::string> error,
                             std::optional<std::optional<DateTime>> downloadCursor = std::nullopt,
                             std::optional<std::optional<std::int64_t>> downloadSeq = std::nullopt,
                             std::optional<std::optional<DateTime>> uploadCursor = std::nullopt);
    Task<void> pinnedRepair(std::string deviceId, DateTime uploadCursor);
    Task<void> recordUsage(const SyncPassMetrics& metrics, SyncActivitySource source,
                           bool hadConflict);
    PreferencesStore* preferences() const;
    // A row failing the same way pass after pass is parked, so it cannot hold the cursors forever.
    void parkRepeatedFailure(SyncPassMetrics& metrics);

    SyncOrchestratorDependencies deps_;
    SyncQuotaBlock quota_;
    Completer<void> chain_;
    // The lists' hold of the pass that just ended, kept until beforeListsRead has run.
    std::optional<db::NotificationBurst> heldListRefreshes_;
    // The running pass has let the lists read (releaseLists).
    bool listsReleased_ = false;
    // The download's last checkpoint, still copying frames as a pass that went well returns: it
    // ends beside the work after the pass and the lists' read, before the pass is over.
    std::optional<StartedTask<bool>> checkpointsEnding_;
    // Row key -> (updated time in µs, version) of the last copy the cloud acknowledged.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> acknowledged_;
};

}  // namespace kestrova::cloud_sync
