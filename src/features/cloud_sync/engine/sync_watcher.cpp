#include "features/cloud_sync/engine/sync_watcher.h"
#include "features/cloud_sync/services/sync_id_service.h"

#include <algorithm>
#include <map>

#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "db/tables/sync_metadata.h"
#include "features/cloud_sync/engine/account_presence.h"
#include "features/cloud_sync/engine/sync_cursors.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "features/cloud_sync/engine/sync_outbox_service.h"
#include "features/cloud_sync/export/sync_export_service.h"
#include "features/cloud_sync/media/media_sync_service.h"
#include "features/cloud_sync/models/sync_result.h"
#include "features/cloud_sync/services/sync_import_service.h"
#include "services/backend/supabase_sync_service.h"
#include "services/backend/sync_upload_types.h"
#include "services/encryption/encryption_password_service.h"
#include "services/encryption/sync_row_crypto.h"
#include "services/encryption/sync_salt_coordinator.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

constexpr const char* kBackgroundIssue = "Background sync failed. Click the cloud icon to retry.";
constexpr const char* kKeyNotReadyIssue = "Encryption key not ready. Click the cloud icon to sync.";
constexpr const char* kMismatchIssue =
    "Sync is paused: the notes on this device belong to another account.";

// Where an upload finds the watcher stopped since its last step (the account let go of): it ends
// there, with nothing more sent, queued or recorded.
struct UploadStopped {};

}  // namespace

const std::vector<std::string>& SyncWatcher::watchedTables() {
    static const std::vector<std::string> tables = {"thoughts",
                                                    "rivers",
                                                    "ai_chats",
                                                    "ai_chat_messages",
                                                    "thought_activities",
                                                    "media_assets",
                                                    "user_settings",
                                                    "notification_preferences",
                                                    "notification_occurrences",
                                                    "custom_themes",
                                                    "recap_daily_thought_metrics",
                                                    "recap_cards",
                                                    "ai_memory_entries",
                                                    "ai_skills",
                                                    "companion_friendship"};
    return tables;
}

SyncWatcher::SyncWatcher(SyncWatcherDependencies dependencies)
    : deps_(std::move(dependencies)), quota_(deps_.preferences) {}

void SyncWatcher::endIfStopped() const {
    if (!running_) {
        throw UploadStopped{};
    }
}

SyncWatcher::~SyncWatcher() {
    guard_.dispose();
    stop();
}

void SyncWatcher::start() {
    if (running_) {
        return;
    }
    running_ = true;
    pauseDepth_ = 0;
    restart_.cancel();
    for (const std::string& table : watchedTables()) {
        // A watched query emits once on listen: that first answer is not a change.
        auto first = std::make_shared<bool>(!deps_.tableChanges);
        Stream<std::vector<db::ResultRow>> changes =
            deps_.tableChanges ? deps_.tableChanges(table)
                               : deps_.database->watchCustom("SELECT 0", {}, {table});
        auto onChange = [this, table, first, token = guard_.token()](std::vector<db::ResultRow>) {
            if (std::exchange(*first, false) || !token.isAlive() || !running_) {
                return;
            }
            recordChange(table);
            if (pauseDepth_ == 0) {
                scheduleUpload();
            }
        };
        auto onError = [this, table, token = guard_.token()](std::exception_ptr error) {
            if (token.isAlive()) {
                onTableStreamError(table, error);
            }
        };
        listeners_.push_back(changes.listen(std::move(onChange), std::move(onError)));
    }
    spawn(afterStart(), "sync watcher start");
}

Task<void> SyncWatcher::afterStart() {
    const LifetimeToken token = guard_.token();
    auto checking = checkOwnership();
    const bool owned = co_await std::move(checking);
    // Another account's notes: the watcher keeps listening, but neither flushes nor uploads.
    if (!token.isAlive() || !owned || !running_) {
        co_return;
    }
    spawn(armOutboxTimer(), "sync outbox timer");
    if (retryWaiting_ || !pending_.empty()) {
        retryWaiting_ = false;
        scheduleUpload();
    }
}

// A failed change stream would leave later edits unheard: stop, keeping what is pending, and
// start again shortly.
void SyncWatcher::onTableStreamError(const std::string& table, std::exception_ptr error) {
    debugLog("SYNC_UPLOAD change stream of " + table + " failed: ", {}, error);
    deps_.indicator->reportIssue(kBackgroundIssue, false);
    // Out of the failing stream's own callback: stopping cancels its subscription.
    streamFailed_ = Timer::oneShot(std::chrono::milliseconds(0), [this, token = guard_.token()] {
        if (!token.isAlive() || !running_) {
            return;
        }
        stop(false);
        restart_ = Timer::oneShot(deps_.restartDelay, [this, token] {
            if (token.isAlive()) {
                start();
            }
        });
    });
}

Task<bool> SyncWatcher::checkOwnership() {
    if (!deps_.ownerCheck) {
        co_return true;
    }
    const auto& session = deps_.gateway->client().auth().currentSession();
    if (!session || session->user.id.empty()) {
        co_return true;
    }
    try {
        auto checking = deps_.ownerCheck(session->user.id, false);
        const std::optional<std::string> mismatch = co_await std::move(checking);
        if (mismatch) {
            deps_.indicator->reportIssue(kMismatchIssue, false);
            co_return false;
        }
        co_return true;
    } catch (const std::exception& error) {
        debugLog(std::string("SYNC_UPLOAD ownership check failed: ") + error.what());
        co_return false;
    }
}

void SyncWatcher::stop(bool clearPendingState) {
    if (!running_) {
        return;
    }
    running_ = false;
    debounce_.cancel();
    retry_.cancel();
    outboxTimer_.cancel();
    restart_.cancel();
    listeners_.clear();
    if (clearPendingState) {
        pending_.clear();
        deps_.outbox->forgetTaken();
        retryWaiting_ = false;
        saltAgreed_ = false;
        // A later start may be for another account or a wiped database: rows without a sync
        // id are looked for again before its first upload.
        idsBackfilled_ = false;
        publishPending();
    }
    pauseDepth_ = 0;
}

void SyncWatcher::publishPending() {
    deps_.indicator->setPendingLocalChanges(static_cast<std::int64_t>(pending_.size()));
}

void SyncWatcher::recordChange(const std::string& table) {
    if (std::find(pending_.begin(), pending_.end(), table) == pending_.end()) {
        pending_.push_back(table);
        publishPending();
    }
    if (uploading_ && std::find(changedWhileUploading_.begin(), changedWhileUploading_.end(),
                                table) == changedWhileUploading_.end()) {
        changedWhileUploading_.push_back(table);
    }
    quota_.clearForLocalChange(table);
}

Task<void> SyncWatcher::markTableChanged(std::string table, bool immediate) {
    if (!running_) {
        co_return;
    }
    recordChange(table);
    if (pauseDepth_ > 0) {
        co_return;
    }
    debounce_.cancel();
    if (immediate && !uploading_) {
        auto uploading = uploadNow();
        co_await std::move(uploading);
    } else {
        scheduleUpload();
    }
}

void SyncWatcher::scheduleUpload() {
    debounce_ = Timer::oneShot(deps_.debounce, [this, token = guard_.token()] {
        if (token.isAlive()) {
            spawn(uploadNow(), "sync watcher upload");
        }
    });
}

void SyncWatcher::scheduleRetry() {
    if (retryWaiting_ || !running_ || pauseDepth_ > 0) {
        return;
    }
    retryWaiting_ = true;
    retry_.start(deps_.retryTimers->oneShot(deps_.retryDelay, [this, token = guard_.token()] {
        if (token.isAlive()) {
            retryWaiting_ = false;
            spawn(uploadNow(), "sync watcher retry");
        }
    }));
}

void SyncWatcher::pause() {
    if (++pauseDepth_ == 1) {
        debounce_.cancel();
        retry_.cancel();
    }
}

void SyncWatcher::resume() {
    if (pauseDepth_ == 0) {
        return;
    }
    if (--pauseDepth_ > 0 || !running_) {
        return;
    }
    if (retryWaiting_ || !pending_.empty()) {
        retryWaiting_ = false;
        scheduleUpload();
    }
    spawn(armOutboxTimer(), "sync outbox timer");
}

Task<void> SyncWatcher::flushNow() {
    if (!running_ || pauseDepth_ > 0) {
        co_return;
    }
    debounce_.cancel();
    auto uploading = uploadNow();
    co_await std::move(uploading);
}

Task<void> SyncWatcher::uploadNow() {
    return uploadPending(true);
}

Task<void> SyncWatcher::serverAnswered() {
    const LifetimeToken token = guard_.token();
    auto restarting = deps_.outbox->restartBackoff();
    const std::int64_t due = co_await std::move(restarting);
    if (token.isAlive() && due > 0) {
        auto arming = armOutboxTimer();
        co_await std::move(arming);
    }
}

Task<void> SyncWatcher::armOutboxTimer() {
    const LifetimeToken token = guard_.token();
    outboxTimer_.cancel();
    if (!running_ || pauseDepth_ > 0 || quota_.isBlocked(SyncQuotaKind::notes)) {
        co_return;
    }
    auto reading = deps_.outbox->earliestNextAttemptAt();
    const std::optional<DateTime> next = co_await std::move(reading);
    if (!token.isAlive() || !next || !running_ || pauseDepth_ > 0) {
        co_return;
    }
    const auto left =
        std::max<std::int64_t>(0, next->difference(deps_.outbox->now()).count() / 1000);
    outboxTimer_.start(deps_.outboxTimers->oneShot(std::chrono::milliseconds(left), [this, token] {
        if (token.isAlive()) {
            spawn(uploadNow(), "sync outbox flush");
        }
    }));
}

// New files go up before the rows that name them; a full cloud blocks files, not the rows.
Task<void> SyncWatcher::runMediaPass(std::vector<std::uint8_t> key) {
    if (quota_.isBlocked(SyncQuotaKind::files)) {
        deps_.indicator->reportIssue(kFilesLimitMessage, false);
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto uploading = deps_.media->uploadPendingMedia(std::move(key));
        co_await std::move(uploading);
    } catch (const SessionExpiredException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    std::string text;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    if (!isQuotaExceededError(text, text)) {
        std::rethrow_exception(failure);
    }
    quota_.block(SyncQuotaKind::files);
    deps_.indicator->reportIssue(kFilesLimitMessage, true);
}

Task<void> SyncWatcher::uploadPending(bool allowSessionRetry) {
    // The upload reads and writes the watcher's members after each of its awaits: a watcher let
    // go of meanwhile (the engine rebuilt, a test's device gone) stays until the upload ends
    // instead of being freed under it.
    const std::shared_ptr<SyncWatcher> self = weak_from_this().lock();
    const LifetimeToken token = guard_.token();
    if (!self || !running_ || pauseDepth_ > 0 || uploading_) {
        co_return;
    }
    if (quota_.isBlocked(SyncQuotaKind::notes)) {
        deps_.indicator->reportIssue(kNotesLimitMessage, false);
        co_return;
    }
    uploading_ = true;
    {
        auto checking = checkOwnership();
        const bool owned = co_await std::move(checking);
        if (!token.isAlive()) {
            co_return;
        }
        if (!owned || !running_) {
            uploading_ = false;
            co_return;
        }
    }
    changedWhileUploading_.clear();
    const std::vector<std::string> snapshot = pending_;
    // Sync is at work while this upload runs, whichever way it ends.
    struct Uploading {
        explicit Uploading(std::shared_ptr<SyncIndicatorPort> port) : indicator(std::move(port)) {
            indicator->watcherUploading(true);
        }
        ~Uploading() { indicator->watcherUploading(false); }
        Uploading(const Uploading&) = delete;
        Uploading& operator=(const Uploading&) = delete;
        std::shared_ptr<SyncIndicatorPort> indicator;
    };
    const Uploading activity(deps_.indicator);
    uploadAnswered_ = false;
    std::exception_ptr failure;
    bool retrySession = false;
    std::optional<std::string> failureText;
    bool stopped = false;
    try {
        auto asking = deps_.passwords->getPassword();
        const std::optional<std::string> password = co_await std::move(asking);
        endIfStopped();
        if (!password || password->empty()) {
            // A pass that found another device's new password let go of the old one and said
            // so: that stays what the user reads, so "Sync now" asks for the new one in those
            // words.
            if (deps_.indicator->issue() != kPasswordChangedElsewhereText) {
                deps_.indicator->reportIssue(
                    "Encryption password missing. Click the cloud icon to sync.", false);
            }
            uploading_ = false;
            scheduleRetry();
            co_return;
        }
        if (!saltAgreed_) {
            bool accountGone = false;
            // A cloud without a salt, seen by a device that synced before, is more likely an
            // account deleted elsewhere than one never synced: a salt is written only after the
            // account is confirmed.
            auto mayWrite = [this, &accountGone]() -> Task<bool> {
                endIfStopped();
                if (!deps_.accountCheck) {
                    co_return true;
                }
                auto reading = db::ensureSyncMetadata(*deps_.database);
                const db::SyncMetadataData meta = co_await std::move(reading);
                if (!meta.lastSyncAt && !meta.lastUploadAt) {
                    co_return true;
                }
                auto checking = deps_.accountCheck();
                accountGone = !co_await std::move(checking);
                co_return !accountGone;
            };
            try {
                services::SyncSaltCoordinator salt(*deps_.gateway, *deps_.passwords);
                auto agreeing = salt.sync(mayWrite);
                co_await std::move(agreeing);
                saltAgreed_ = true;
            } catch (const SessionExpiredException&) {
                throw;
            } catch (const std::exception&) {
                if (!token.isAlive()) {
                    co_return;
                }
                uploading_ = false;
                if (!accountGone) {
                    scheduleRetry();
                }
                co_return;
            }
        }
        std::optional<std::vector<std::uint8_t>> resolved;
        try {
            auto deriving = deps_.passwords->getOrDeriveKey(*password);
            resolved = co_await std::move(deriving);
        } catch (const SessionExpiredException&) {
            throw;
        } catch (const std::exception& error) {
            debugLog(std::string("SYNC_UPLOAD key not derived: ") + error.what());
        }
        if (!token.isAlive()) {
            co_return;
        }
        endIfStopped();
        if (!resolved || resolved->empty()) {
            deps_.indicator->reportIssue(kKeyNotReadyIssue, false);
            uploading_ = false;
            scheduleRetry();
            co_return;
        }
        const std::vector<std::uint8_t> key = std::move(*resolved);
        const bool filesChanged =
            std::find(snapshot.begin(), snapshot.end(), "media_assets") != snapshot.end();
        if (filesChanged && deps_.media) {
            auto purging = deps_.media->purgeDeletedMedia();
            co_await std::move(purging);
            auto uploadingFiles = runMediaPass(key);
            co_await std::move(uploadingFiles);
        }
        if (!snapshot.empty() && deps_.syncIds && !idsBackfilled_) {
            // A row without a sync id would go up under none; asked again until it succeeds.
            auto backfilling = deps_.syncIds->backfillMissingSyncIds();
            co_await std::move(backfilling);
            idsBackfilled_ = true;
        }
        if (!snapshot.empty()) {
            endIfStopped();
            auto reading = db::ensureSyncMetadata(*deps_.database);
            const db::SyncMetadataData meta = co_await std::move(reading);
            ExportRequest request;
            request.localDeviceId = meta.deviceId;
            request.restrictToLocalWriter = true;
            request.since = cursorWithOverlap(meta.lastUploadAt);
            request.tableNames = std::set<std::string>(snapshot.begin(), snapshot.end());
            auto exporting = deps_.exporter->exportDelta(key, request);
            std::vector<EncryptedSyncRow> rows = co_await std::move(exporting);
            if (request.since) {
                // Rows older than the cursor came along only as the parents of changed rows (the
                // note of an opened note's activity): unchanged, they wait for nothing. Queued,
                // a newer version another device sent meanwhile would take this device's own
                // earlier text for an unsent edit and keep it as a conflicted copy.
                const std::int64_t sinceSecond = request.since->epochMillis() / 1000 -
                                                 (request.since->epochMillis() % 1000 < 0 ? 1 : 0);
                std::erase_if(rows, [&](const EncryptedSyncRow& row) {
                    return row.updatedAt.epochMillis() < sinceSecond * 1000;
                });
            }
            // Rows inside the cursor's overlap that went up unchanged already (by this watcher
            // or a pass).
            std::erase_if(rows, [&](const EncryptedSyncRow& row) {
                return deps_.outbox->takenUnchanged(row);
            });
            endIfStopped();
            auto queueing = deps_.outbox->enqueue(std::move(rows));
            co_await std::move(queueing);
        }
        auto flushing = flushOutbox(key);
        co_await std::move(flushing);
        // A table changed meanwhile stays pending: its newest rows may not have gone up.
        std::erase_if(pending_, [&](const std::string& t) {
            return std::find(snapshot.begin(), snapshot.end(), t) != snapshot.end() &&
                   std::find(changedWhileUploading_.begin(), changedWhileUploading_.end(), t) ==
                       changedWhileUploading_.end();
        });
        publishPending();
        if (uploadAnswered_) {
            // Rows went up: an earlier "out of reach" or unreadable answer no longer holds.
            deps_.indicator->clearFailureIssue();
        }
        ++uploads_;
    } catch (const UploadStopped&) {
        stopped = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!token.isAlive()) {
        co_return;
    }
    // Stopped meanwhile (the let-go of a deleted account): a failure is not told or recorded
    // over what the stop left.
    if (stopped || !running_) {
        uploading_ = false;
        co_return;
    }
    if (failure && deps_.accountCheck && isDeletedAccountWriteRefusal(failure)) {
        // Refused because the account's rows are gone: the account is asked about before the
        // failure is told as one the server may get over. The upload stays under way until the
        // answer, so no other starts for an account that may be gone.
        auto checking = deps_.accountCheck();
        const bool exists = co_await std::move(checking);
        if (!token.isAlive()) {
            co_return;
        }
        if (!exists || !running_) {
            uploading_ = false;
            co_return;
        }
    }
    uploading_ = false;
    if (failure) {
        deps_.onUploadFailure(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const SessionExpiredException& expired) {
            if (allowSessionRetry) {
                retrySession = true;
            } else {
                deps_.indicator->requireReauth(expired.message());
                pending_.clear();
                publishPending();
            }
        } catch (const std::exception& error) {
            failureText = error.what();
        } catch (...) {
            failureText = "unknown failure";
        }
    }
    if (failureText) {
        const bool quota =
            syncErrorCodeFromMessage(*failureText, *failureText) == SyncErrorCode::quotaExceeded;
        if (quota) {
            quota_.block(SyncQuotaKind::notes);
        }
        // The cause in words (out of reach, an unreadable answer, the server failing); the
        // stored error keeps the exception's own text.
        deps_.indicator->reportIssue(
            quota ? std::string(kNotesLimitMessage) : syncFailureText(failure), quota);
        auto writing = deps_.database->customUpdate(
            "UPDATE sync_metadata SET last_sync_status = 'error', last_sync_error = ?",
            {db::toSqlValue(*failureText)},
            {db::TableUpdate{"sync_metadata", db::UpdateKind::update}});
        co_await std::move(writing);
    }
    if (retrySession) {
        bool refreshed = false;
        try {
            auto refreshing = deps_.gateway->client().auth().refreshSession();
            const auto session = co_await std::move(refreshing);
            refreshed = !session.user.id.empty();
        } catch (const std::exception&) {
        }
        if (refreshed && token.isAlive()) {
            deps_.indicator->clearIssue();
            auto again = uploadPending(false);
            co_await std::move(again);
            co_return;
        }
        deps_.indicator->requireReauth("Your session expired. Please sign in again.");
        pending_.clear();
        publishPending();
    }
    if (token.isAlive() && running_ && !pending_.empty() && pauseDepth_ == 0) {
        scheduleUpload();
    }
    if (token.isAlive()) {
        spawn(armOutboxTimer(), "sync outbox timer");
    }
}

// The plan's counters for one clean batch (the backend call swallows its own failures).
Task<void> SyncWatcher::recordFlushUsage(std::int64_t uploadedRows, std::int64_t ingressBytes,
                                         std::int64_t downloadedRows, std::int64_t egressBytes,
                                         std::int64_t readRequests) {
    backend::Json params = {
        {"p_source", "real_time_watcher"}, {"p_had_conflict", false},
        {"p_uploaded_rows", uploadedRows}, {"p_downloaded_rows", downloadedRows},
        {"p_ingress_bytes", ingressBytes}, {"p_egress_bytes", egressBytes},
        {"p_write_requests", 1},           {"p_read_requests", readRequests},
        {"p_count_as_session", true},      {"p_client_platform", "linux"}};
    if (const auto version = deps_.appVersion()) {
        params["p_app_version"] = *version;
    }
    auto recording = deps_.gateway->recordUsageEvent(std::move(params));
    co_await std::move(recording);
}

// Sends the due rows in cycles of 200 and settles each by its outcome.
Task<void> SyncWatcher::flushOutbox(std::vector<std::uint8_t> key) {
    if (flushing_ || pauseDepth_ > 0) {
        co_return;
    }
    flushing_ = true;
    std::exception_ptr failure;
    // The keys of a batch the cloud answered and that is not settled yet: a failure meanwhile
    // (the winners' import) backs the whole batch off, or it would stay due and go up again at
    // once, over and over.
    std::vector<std::string> unsettled;
    try {
        endIfStopped();
        auto identifying = db::getDeviceId(*deps_.database);
        const std::string self = co_await std::move(identifying);
        for (int cycle = 0; cycle < 50; ++cycle) {
            endIfStopped();
            auto picking = deps_.outbox->pickDue();
            std::vector<EncryptedSyncRow> batch = co_await std::move(picking);
            if (batch.empty()) {
                break;
            }
            // A row another device wrote is that device's to send: it leaves this outbox.
            std::vector<std::string> foreign;
            std::erase_if(batch, [&](const EncryptedSyncRow& row) {
                std::string writer = row.lastWriterDeviceId.value_or("");
                const auto begin = writer.find_first_not_of(" \t\r\n");
                const auto end = writer.find_last_not_of(" \t\r\n");
                writer = begin == std::string::npos ? "" : writer.substr(begin, end - begin + 1);
                if (writer.empty() || writer == self) {
                    return false;
                }
                foreign.push_back(rowKey(row.tableName, row.rowId));
                return true;
            });
            if (!foreign.empty()) {
                auto dropping = deps_.outbox->remove(foreign);
                co_await std::move(dropping);
            }
            if (batch.empty()) {
                continue;
            }
            std::vector<std::string> keys;
            for (const auto& row : batch) {
                keys.push_back(rowKey(row.tableName, row.rowId));
            }
            std::optional<backend::UploadRowsResult> result;
            std::exception_ptr uploadFailure;
            try {
                // The outbox holds rows changed since they last went up, none acknowledged: a
                // cloud copy of the same second (times are whole seconds) is not taken for one
                // of them, as after a write whose answer was lost the cloud's version runs ahead.
                auto uploading =
                    deps_.gateway->uploadRows(batch, [](const EncryptedSyncRow&) { return false; });
                result = co_await std::move(uploading);
                uploadAnswered_ = true;
            } catch (const SessionExpiredException&) {
                throw;
            } catch (...) {
                uploadFailure = std::current_exception();
            }
            if (uploadFailure) {
                auto backing = deps_.outbox->markFailed(keys, describeError(uploadFailure));
                co_await std::move(backing);
                std::rethrow_exception(uploadFailure);
            }
            unsettled = keys;
            std::map<std::string, const EncryptedSyncRow*> byKey;
            for (const auto& row : batch) {
                byKey[rowKey(row.tableName, row.rowId)] = &row;
            }
            std::optional<DateTime> uploadedThrough;
            std::vector<std::string> settled, quota, rejected;
            std::map<std::string, std::pair<std::int64_t, std::int64_t>> taken;
            for (const auto& outcome : result->applied) {
                settled.push_back(outcome.key());
                if (const auto it = byKey.find(outcome.key()); it != byKey.end()) {
                    taken[outcome.key()] = {it->second->updatedAt.epochMicros,
                                            it->second->rowVersion};
                    uploadedThrough = std::max(
                        uploadedThrough.value_or(it->second->updatedAt), it->second->updatedAt,
                        [](const DateTime& a, const DateTime& b) { return a.isBefore(b); });
                }
            }
            deps_.outbox->rememberTaken(taken);
            for (const auto& outcome : result->rejected) {
                (outcome.isQuotaRejection() ? quota : rejected).push_back(outcome.key());
            }
            // The cloud's winners of the conflicts come down before the rows are settled: a
            // winner that cannot be applied leaves its row queued, not silently dropped.
            std::int64_t winnerRows = 0, winnerReads = 0, winnerBytes = 0;
            if (!result->conflicts.empty()) {
                auto asking = deps_.passwords->getPassword();
                const std::optional<std::string> password = co_await std::move(asking);
                if (!password || password->empty()) {
                    throw SyncUploadException(
                        "Unable to import conflict winners: encryption password missing");
                }
                if (key.empty()) {
                    throw SyncUploadException(
                        "Unable to import conflict winners: encryption key unavailable");
                }
                auto downloading = deps_.gateway->downloadRowsByKeys(result->conflicts);
                backend::DownloadRowsResult winners = co_await std::move(downloading);
                winnerReads = winners.readRequests;
                if (!winners.rows.empty()) {
                    winnerRows = static_cast<std::int64_t>(winners.rows.size());
                    winnerBytes = backend::wireSize(winners.rows);
                    ImportRowsOptions options;
                    for (const auto& outcome : result->conflicts) {
                        options.forceAcceptRowKeys.insert(outcome.key());
                    }
                    pause();
                    std::exception_ptr importFailure;
                    std::optional<SyncResult> imported;
                    try {
                        auto importing =
                            deps_.importer->importRows(std::move(winners.rows), key, options);
                        imported = co_await std::move(importing);
                    } catch (...) {
                        importFailure = std::current_exception();
                    }
                    resume();
                    if (importFailure) {
                        std::rethrow_exception(importFailure);
                    }
                    if (const auto* error = std::get_if<SyncError>(&*imported)) {
                        throw SyncUploadException(
                            "Failed to import watcher conflict winner rows: " + error->message);
                    }
                }
                for (const auto& outcome : result->conflicts) {
                    settled.push_back(outcome.key());
                }
            }
            auto removing = deps_.outbox->remove(settled);
            co_await std::move(removing);
            auto holding = deps_.outbox->holdForQuota(quota);
            co_await std::move(holding);
            auto failing = deps_.outbox->markFailed(
                rejected, SyncOutboxService::describeRejections(result->rejected));
            co_await std::move(failing);
            unsettled.clear();
            if (!quota.empty()) {
                quota_.block(SyncQuotaKind::notes);
                deps_.indicator->reportIssue(kNotesLimitMessage, true);
                break;
            }
            if (!rejected.empty()) {
                continue;
            }
            endIfStopped();
            // A clean batch: the cloud has these rows, and the bookkeeping row says so.
            auto recording =
                recordFlushUsage(static_cast<std::int64_t>(result->applied.size()),
                                 backend::wireSize(batch), winnerRows, winnerBytes, winnerReads);
            co_await std::move(recording);
            quota_.clear(SyncQuotaKind::notes);
            deps_.indicator->markSuccess();
            auto reading = db::ensureSyncMetadata(*deps_.database);
            const db::SyncMetadataData meta = co_await std::move(reading);
            auto writing = deps_.database->customUpdate(
                "UPDATE sync_metadata SET last_sync_status = 'success', last_upload_at = ? "
                "WHERE id = ?",
                {db::toSqlValue(advanceTimeCursor(meta.lastUploadAt, uploadedThrough)),
                 db::toSqlValue(meta.id)},
                {db::TableUpdate{"sync_metadata", db::UpdateKind::update}});
            co_await std::move(writing);
        }
        if (const std::int64_t copies = deps_.importer->takeConflictCopies(); copies > 0) {
            deps_.indicator->reportConflictCopies(conflictCopiesMessage(copies));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    bool expired = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const SessionExpiredException&) {
            expired = true;  // due as it was: sent again once the session is refreshed
        } catch (...) {
        }
    }
    if (failure && !expired && !unsettled.empty()) {
        try {
            auto backing = deps_.outbox->markFailed(std::move(unsettled), describeError(failure));
            co_await std::move(backing);
        } catch (const std::exception& error) {
            debugLog(std::string("SYNC_UPLOAD outbox back-off not stored: ") + error.what());
        }
    }
    flushing_ = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace kestrova::cloud_sync
