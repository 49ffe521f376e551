// SyncWatcher: uploads local changes between full passes. It hears writes to the synced tables,
// and 300 ms after the last change of a burst exports this device's changed rows of those tables,
// encrypts them into the outbox and flushes the outbox (compare-and-set; conflicts take the
// cloud's winners; quota refusals hold rows and block; other failures back off). Pauses nest; a
// pass holds it paused. Main thread.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "core/async/stream.h"
#include "core/async/stream_subscription.h"
#include "core/async/task.h"
#include "core/async/timer.h"
#include "core/async/timer_source.h"
#include "db/query/result_row.h"
#include "features/cloud_sync/engine/sync_engine_ports.h"
#include "features/cloud_sync/engine/sync_quota_block.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::db {
class AppDatabase;
}
namespace kestrova::backend {
class SupabaseSyncService;
}
namespace kestrova::services {
class EncryptionPasswordService;
}

namespace kestrova::cloud_sync {

class SyncExportService;
class SyncImportService;
class SyncOutboxService;
class SyncIdService;

class MediaSyncService;

struct SyncWatcherDependencies {
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<backend::SupabaseSyncService> gateway;
    std::shared_ptr<SyncExportService> exporter;
    std::shared_ptr<SyncImportService> importer;
    std::shared_ptr<services::EncryptionPasswordService> passwords;
    std::shared_ptr<SyncOutboxService> outbox;
    // Uploads new files and removes deleted ones when attachments changed (none: rows only).
    std::shared_ptr<MediaSyncService> media;
    // Gives rows without a sync id theirs before the first upload (none: not asked).
    std::shared_ptr<SyncIdService> syncIds;
    std::shared_ptr<SyncIndicatorPort> indicator = std::make_shared<SyncIndicatorPort>();
    SyncQuotaBlock::StoreOpener preferences;
    std::chrono::milliseconds debounce{300};
    std::chrono::milliseconds retryDelay{30'000};
    // The clock of that retry (tests: a manual one).
    std::shared_ptr<TimerSource> retryTimers = mainLoopTimerSource();
    // The clock of the flush at the outbox's next attempt time (tests: a manual one, which the
    // outbox's own clock follows).
    std::shared_ptr<TimerSource> outboxTimers = mainLoopTimerSource();
    // Sent with each flush's usage event (none: left out).
    std::function<std::optional<std::string>()> appVersion = [] {
        return std::optional<std::string>();
    };
    // Whether this device's notes belong to the signed-in account (a mismatch names it); unset:
    // not checked. Asked at start and before every upload: nothing goes up under another account.
    LocalDataOwnerCheck ownerCheck;
    // Whether the signed-in account still exists; false: it is gone, and was let go of (the
    // engine's account check). Asked before this device, having synced before, writes a salt
    // into a cloud that has none, and after a write refused as the account's rows are gone.
    // Unset: not asked.
    std::function<Task<bool>()> accountCheck;
    // After a table's change stream failed, how long until the watcher starts again.
    std::chrono::milliseconds restartDelay{1'000};
    // The change stream of one table; unset: the database's watch of it.
    std::function<Stream<std::vector<db::ResultRow>>(const std::string& table)> tableChanges;
    // Every failure that ended an upload (the app counts database lock errors toward a reopen).
    std::function<void(std::exception_ptr)> onUploadFailure = [](std::exception_ptr) {};
};

class SyncWatcher final : public SyncWatcherPort, public std::enable_shared_from_this<SyncWatcher> {
  public:
    static const std::vector<std::string>& watchedTables();

    // Made shared (std::make_shared): an upload on its way keeps the watcher until it ends.
    explicit SyncWatcher(SyncWatcherDependencies dependencies);
    ~SyncWatcher() override;

    void start();
    void stop(bool clearPendingState = true);
    // Callers that write without the query layer's announcements (or want no delay).
    Task<void> markTableChanged(std::string table, bool immediate = false);
    // Cancels the debounce and uploads what is pending now.
    Task<void> flushNow();
    void pause() override;
    void resume() override;
    Task<void> uploadNow();
    // The server answered again (a probe, a rejoined realtime channel): rows backed off after
    // failures are due now instead of waiting out up to five minutes.
    Task<void> serverAnswered();

    bool running() const noexcept { return running_; }
    int pauseDepth() const noexcept { return pauseDepth_; }
    const std::vector<std::string>& pendingTables() const noexcept { return pending_; }
    int uploads() const noexcept { return uploads_; }

  private:
    void recordChange(const std::string& table);
    void publishPending();
    void scheduleUpload();
    void scheduleRetry();
    Task<void> armOutboxTimer();
    Task<void> uploadPending(bool allowSessionRetry);
    Task<void> flushOutbox(std::vector<std::uint8_t> key);
    Task<void> recordFlushUsage(std::int64_t uploadedRows, std::int64_t ingressBytes,
                                std::int64_t downloadedRows, std::int64_t egressBytes,
                                std::int64_t readRequests);
    Task<void> runMediaPass(std::vector<std::uint8_t> key);
    Task<bool> checkOwnership();
    Task<void> afterStart();
    // Throws what ends an upload once the watcher was stopped under it.
    void endIfStopped() const;
    void onTableStreamError(const std::string& table, std::exception_ptr error);

    SyncWatcherDependencies deps_;
    SyncQuotaBlock quota_;
    std::vector<std::string> pending_;
    // Tables that changed while an upload ran: that upload's export may have read them before.
    std::vector<std::string> changedWhileUploading_;
    std::vector<StreamSubscription> listeners_;
    bool running_ = false;
    int pauseDepth_ = 0;
    bool uploading_ = false;
    bool flushing_ = false;
    bool retryWaiting_ = false;
    bool saltAgreed_ = false;
    bool idsBackfilled_ = false;   // until one backfill succeeded
    bool uploadAnswered_ = false;  // the server took a batch during the current upload
    int uploads_ = 0;
    Timer debounce_;
    TimerSlot retry_;
    TimerSlot outboxTimer_;
    Timer streamFailed_;
    Timer restart_;
    LifetimeGuard guard_;
};

}  // namespace kestrova::cloud_sync
