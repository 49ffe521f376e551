// SyncOutboxService: the local queue (table sync_outbox) of encrypted rows waiting for upload, so
// a change made offline survives a restart. One entry per row key, the newest copy; rows are due
// at their next attempt time, backed off 5 s × 2^n (at most 300 s, plus up to 749 ms jitter) after
// failures and held 900 s for quota.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "services/backend/sync_upload_types.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::cloud_sync {

inline constexpr std::size_t kOutboxBatch = 200;

class SyncOutboxService {
  public:
    using Clock = std::function<DateTime()>;

    // `clock`: the time of queuing, picking and backing off (tests: a manual one).
    explicit SyncOutboxService(std::shared_ptr<db::AppDatabase> database,
                               Clock clock = DateTime::nowUtc)
        : database_(std::move(database)), clock_(std::move(clock)) {}

    // Queues each row, or replaces the queued entry of its key with it. A new change of the row
    // is due now with 0 attempts; the same change listed again (the export repeats rows inside
    // its cursor's overlap, and after every failed upload) keeps its back-off.
    Task<void> enqueue(std::vector<EncryptedSyncRow> rows);
    // Up to 200 rows due now, earliest first.
    Task<std::vector<EncryptedSyncRow>> pickDue();
    Task<void> remove(std::vector<std::string> rowKeys);
    // Drops each key's entry whose time is not after the time of the copy that reached the cloud
    // another way (a sync pass): a stale entry would pass the text for one never sent.
    Task<void> removeSentThrough(std::map<std::string, DateTime> sentAt);
    Task<void> markFailed(std::vector<std::string> rowKeys, std::string error);
    Task<void> holdForQuota(std::vector<std::string> rowKeys);
    Task<std::optional<DateTime>> earliestNextAttemptAt();
    // Rows backed off after failed attempts are due now, their count of attempts back at 0
    // (rows held for the quota keep their hold); how many were waiting.
    Task<std::int64_t> restartBackoff();
    // Every queued row key ("<table>::<row id>").
    Task<std::set<std::string>> queuedKeys();
    Task<void> clear();
    DateTime now() const { return clock_(); }

    // The copies (time in µs, version) of rows the cloud took from this device, from a pass or
    // a flush. The export lists a row again inside its cursor's overlap: unchanged since, it is
    // no unsent edit and is not queued (queued, another device's newer version would keep this
    // device's own sent text as a conflicted copy).
    void rememberTaken(const std::map<std::string, std::pair<std::int64_t, std::int64_t>>& taken);
    bool takenUnchanged(const EncryptedSyncRow& row) const;
    void forgetTaken();

    // The back-off before the next try after `attemptsBefore` failures, without jitter.
    static std::int64_t backoffMillis(std::int64_t attemptsBefore);
    static std::string describeRejections(const std::vector<backend::UploadRowOutcome>& rejected);

  private:
    Task<void> reschedule(std::vector<std::string> rowKeys, std::optional<std::string> error,
                          bool quota);

    std::shared_ptr<db::AppDatabase> database_;
    Clock clock_;
    mutable std::mutex takenMutex_;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> taken_;
    std::int64_t newestTaken_ = 0;
};

}  // namespace kestrova::cloud_sync
