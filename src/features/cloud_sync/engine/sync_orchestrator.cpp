#include "features/cloud_sync/engine/sync_orchestrator.h"

#include "features/cloud_sync/engine/sync_failure_text.h"

#include "features/cloud_sync/engine/account_presence.h"

#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "db/tables/sync_metadata.h"
#include "features/cloud_sync/engine/sync_cursors.h"
#include "features/cloud_sync/engine/sync_outbox_service.h"
#include "features/cloud_sync/engine/sync_pass_context.h"
#include "features/cloud_sync/engine/tombstone_cleaner.h"
#include "features/cloud_sync/services/sync_id_service.h"
#include "services/backend/backend_client.h"
#include "services/backend/backend_errors.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"
#include "services/encryption/sync_salt_coordinator.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

constexpr const char* kNotSignedIn = "Please sign in to sync your data.";
constexpr const char* kMismatchIssue =
    "Sync is paused: the notes on this device belong to another account.";
constexpr const char* kForeignKeyRowsIssue =
    "Some synced items were saved with a different encryption password and could not be opened.";
constexpr const char* kConflictIssue =
    "Sync completed with conflicts. No local conflict copies were needed.";

SyncError errorResult(std::string message, SyncErrorCode code, std::string error = {}) {
    SyncError result;
    result.message = std::move(message);
    result.code = code;
    result.error = std::move(error);
    return result;
}

// Resumes the watcher exactly once and clears the progress the pass showed, on every way out;
// the lists' hold goes to `keep`, which lets them read once beforeListsRead has run.
struct PassExit {
    std::shared_ptr<SyncOrchestrator::PassContext> pass;
    std::optional<db::NotificationBurst>* keep;
    ~PassExit() {
        if (pass->listRefreshes && !*keep) {
            *keep = std::move(pass->listRefreshes);
        }
        pass->listRefreshes.reset();
        if (pass->progressStarted) {
            pass->indicator->clearProgress();
        }
        pass->watcher->resume();
    }
};

}  // namespace

SyncOrchestrator::SyncOrchestrator(SyncOrchestratorDependencies dependencies)
    : deps_(std::move(dependencies)), quota_(deps_.preferences) {
    chain_.complete();
}

PreferencesStore* SyncOrchestrator::preferences() const {
    try {
        return deps_.preferences ? deps_.preferences() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

Task<bool> SyncOrchestrator::accountStillExists() {
    backend::AuthClient& auth = deps_.gateway->client().auth();
    auto asking = cloud_sync::accountStillExists(auth);
    if (co_await std::move(asking)) {
        co_return true;
    }
    // Another device deleted the account: nothing more may go up under its session.
    debugLog("SYNC_UPLOAD the signed-in account no longer exists; signing out");
    if (deps_.onAccountDeleted) {
        auto lettingGo = deps_.onAccountDeleted();
        co_await std::move(lettingGo);
    } else {
        auto leaving = auth.signOut();
        co_await std::move(leaving);
    }
    co_return false;
}

Task<SyncResult> SyncOrchestrator::sync(std::string password, SyncActivitySource source,
                                        bool forceFullSync) {
    Completer<SyncResult> result;
    Completer<void> done;
    Completer<void> previous = chain_;
    chain_ = done;
    spawn(runQueued(previous, done, result, std::move(password), source, forceFullSync),
          "sync pass");
    return result.future();
}

Task<void> SyncOrchestrator::runQueued(Completer<void> previous, Completer<void> done,
                                       Completer<SyncResult> result, std::string password,
                                       SyncActivitySource source, bool forceFullSync) {
    try {
        auto waiting = previous.future();
        co_await std::move(waiting);
    } catch (...) {
    }
    deps_.onPassBegin(source);
    listsReleased_ = false;
    std::optional<SyncResult> outcome;
    std::exception_ptr failure;
    try {
        auto pass = syncOnce(std::move(password), source, forceFullSync, true);
        outcome = co_await std::move(pass);
    } catch (...) {
        failure = std::current_exception();
    }
    // A pass that ended before its notes were all written (a failure, an early answer) lets the
    // lists read here.
    auto releasing = releaseLists(nullptr);
    co_await std::move(releasing);
    heldListRefreshes_.reset();
    if (auto ending = std::exchange(checkpointsEnding_, std::nullopt)) {
        // finishCheckpoints fails on nothing: a threshold not set back is only logged.
        auto settling = ending->settle();
        co_await std::move(settling);
    }
    deps_.onPassEnd(source);
    if (failure) {
        result.completeError(failure);
    } else {
        result.complete(std::move(*outcome));
    }
    done.complete();
}

Task<void> SyncOrchestrator::releaseLists(std::shared_ptr<PassContext> pass) {
    if (deps_.beforeListsRead && !std::exchange(listsReleased_, true)) {
        try {
            auto finishing = deps_.beforeListsRead();
            co_await std::move(finishing);
        } catch (...) {
            debugLog("SYNC_UPLOAD work after the pass failed: ", {}, std::current_exception());
        }
    }
    listsReleased_ = true;
    if (pass) {
        pass->listRefreshes.reset();
    }
}

Task<SyncResult> SyncOrchestrator::syncOnce(std::string password, SyncActivitySource source,
                                            bool forceFullSync, bool allowSessionRecoveryRetry) {
    auto pass = std::make_shared<PassContext>();
    pass->password = std::move(password);
    pass->source = source;
    pass->forceFullSync = forceFullSync;
    pass->allowRetry = allowSessionRecoveryRetry;
    pass->indicator = deps_.indicator;
    pass->watcher = deps_.watcher;
    deps_.watcher->pause();
    PassExit exit{pass, &heldListRefreshes_};
    std::exception_ptr failure;
    try {
        auto body = passBody(pass);
        SyncResult result = co_await std::move(body);
        // The download's last checkpoint ran beside the rest of the pass; what is left of it
        // runs beside the lists' read (runQueued awaits it before the pass is over).
        checkpointsEnding_.emplace([](std::shared_ptr<db::AppDatabase> database,
                                      std::shared_ptr<PassContext> ending) -> Task<bool> {
            auto settling = finishCheckpoints(std::move(database), std::move(ending));
            co_await std::move(settling);
            co_return true;
        }(deps_.database, pass));
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    auto settling = finishCheckpoints(deps_.database, pass);
    co_await std::move(settling);
    deps_.onPassFailure(failure);
    auto handling = failurePath(pass, failure);
    co_return co_await std::move(handling);
}

// Whether this pass sends the whole library (a marker the preferences keep until it went up).
struct SyncOrchestrator::PassStart {
    PreferencesStore* prefs = nullptr;
    std::string markerKey;
    bool wholeLibrary = false;
};

Task<SyncResult> SyncOrchestrator::passBody(std::shared_ptr<PassContext> pass) {
    auto starting = startPass(pass);
    const PassStart start = co_await std::move(starting);
    auto checking = checkAccount(pass);
    if (auto refused = co_await std::move(checking)) {
        co_return std::move(*refused);
    }
    std::optional<services::SaltSyncStats> salt;
    auto agreeing = agreeSalt(pass, salt);
    if (auto failed = co_await std::move(agreeing)) {
        co_return std::move(*failed);
    }
    auto deriving = deriveKey(pass, *salt);
    if (auto refused = co_await std::move(deriving)) {
        co_return std::move(*refused);
    }
    auto downloading = downloadStage(pass);
    if (auto early = co_await std::move(downloading)) {
        co_return std::move(*early);
    }
    auto uploading = uploadStage(pass, start);
    co_await std::move(uploading);
    auto cleaning = cleanUpStage(pass);
    co_await std::move(cleaning);
    auto finishing = finishPass(pass);
    co_return co_await std::move(finishing);
}

// The stored metadata and the cursors the pass starts from; a pinned note's rows are repaired
// before they are listed.
Task<SyncOrchestrator::PassStart> SyncOrchestrator::startPass(std::shared_ptr<PassContext> pass) {
    auto ensuring = db::ensureSyncMetadata(*deps_.database);
    pass->metadata = co_await std::move(ensuring);
    const db::SyncMetadataData& meta = *pass->metadata;
    pass->deviceId = meta.deviceId;
    const DateTime now = deps_.clock().toUtc();
    const std::optional<DateTime> downloadCursor = cursorWithOverlap(meta.lastSyncAt, now);
    const std::optional<DateTime> uploadCursor = cursorWithOverlap(meta.lastUploadAt, now);
    if (uploadCursor) {
        try {
            auto repairing = pinnedRepair(pass->deviceId, *uploadCursor);
            co_await std::move(repairing);
        } catch (const std::exception& error) {
            debugLog(std::string("SYNC_UPLOAD pinned repair failed: ") + error.what());
        }
    }
    PassStart start;
    start.markerKey = kWholeLibraryUploadPrefix + pass->deviceId;
    start.prefs = preferences();
    start.wholeLibrary =
        start.prefs != nullptr && start.prefs->getBool(start.markerKey).value_or(false);
    if (!pass->forceFullSync) {
        pass->downloadTimeCursor = downloadCursor;
        pass->downloadSeqCursor = meta.lastSyncSeq;
    }
    pass->uploadCursor = start.wholeLibrary ? std::nullopt : uploadCursor;
    pass->restrictToLocalWriter = !start.wholeLibrary;
    co_return start;
}

// Signed in, the account still there and this device's own; the rows' sync ids filled in.
Task<std::optional<SyncResult>> SyncOrchestrator::checkAccount(std::shared_ptr<PassContext> pass) {
    const auto& session = deps_.gateway->client().auth().currentSession();
    if (!session || session->user.id.empty()) {
        deps_.indicator->requireReauth(kNotSignedIn);
        co_return SyncResult{errorResult("User not authenticated", SyncErrorCode::sessionExpired)};
    }
    const std::string userId = session->user.id;
    {
        auto confirming = accountStillExists();
        if (!co_await std::move(confirming)) {
            deps_.indicator->requireReauth(kAccountDeletedText);
            co_return SyncResult{
                errorResult("ACCOUNT_DELETED", SyncErrorCode::sessionExpired, kAccountDeletedText)};
        }
    }
    if (deps_.ownerCheck) {
        auto checking = deps_.ownerCheck(userId, pass->source == SyncActivitySource::manual);
        if (const auto mismatch = co_await std::move(checking)) {
            deps_.indicator->reportIssue(kMismatchIssue, false);
            co_return SyncResult{errorResult("ACCOUNT_MISMATCH", SyncErrorCode::accountMismatch)};
        }
    }
    if (deps_.syncIds) {
        auto backfill = deps_.syncIds->backfillMissingSyncIds();
        co_await std::move(backfill);
    }
    co_return std::nullopt;
}

// The account's salt agreed with the cloud's; a pass that cannot agree it stops as a failure.
Task<std::optional<SyncResult>> SyncOrchestrator::agreeSalt(
    std::shared_ptr<PassContext> pass, std::optional<services::SaltSyncStats>& salt) {
    SyncPassMetrics& m = pass->metrics;
    const db::SyncMetadataData& meta = *pass->metadata;
    std::exception_ptr saltFailure;
    try {
        services::SyncSaltCoordinator coordinator(*deps_.gateway, *deps_.passwords);
        auto agreeing = coordinator.sync();
        salt = co_await std::move(agreeing);
    } catch (const SessionExpiredException&) {
        throw;
    } catch (...) {
        saltFailure = std::current_exception();
        debugLog("SYNC_UPLOAD salt not agreed: ", {}, saltFailure);
    }
    if (!salt) {
        if (saltFailure) {
            deps_.onPassFailure(saltFailure);
        }
        deps_.indicator->reportIssue(
            saltFailure ? syncFailureText(saltFailure) : std::string(kSyncUnfinishedText), false);
        const std::string cause =
            saltFailure ? "SALT_UNCONFIRMED: " + describeError(saltFailure) : "SALT_UNCONFIRMED";
        // Stored as a failed pass, so the status and the next probe see it as one.
        auto writing = writeMetadata(meta.id, "error", cause);
        co_await std::move(writing);
        // The user reads what kind of trouble stopped the pass; the stored error keeps the cause.
        co_return SyncResult{
            errorResult(saltFailure ? syncFailureText(saltFailure) : kSyncUnfinishedText,
                        SyncErrorCode::syncFailed, cause)};
    }
    m.readRequests += salt->reads;
    m.writeRequests += salt->writes;
    m.ingressBytes += salt->bytesWritten;
    m.egressBytes += salt->bytesRead;
    co_return std::nullopt;
}

// The key from the password; after another device changed the password, the key must open the
// cloud's newest row before anything goes up.
Task<std::optional<SyncResult>> SyncOrchestrator::deriveKey(std::shared_ptr<PassContext> pass,
                                                            services::SaltSyncStats salt) {
    const db::SyncMetadataData& meta = *pass->metadata;
    auto deriving = deps_.passwords->getOrDeriveKey(pass->password);
    pass->key = co_await std::move(deriving);
    // A device that synced before and finds a new salt in the cloud: another device changed the
    // password. Nothing may go up under a key made from the old one, so it must open the cloud's
    // newest row first (a cloud emptied for the change proves nothing either).
    // Synced before in either direction: a device that only ever uploaded (a first device
    // whose cloud was empty) has no download cursor and still sealed rows with the old key.
    const bool syncedBefore = meta.lastSyncAt.has_value() || meta.lastUploadAt.has_value() ||
                              meta.lastSyncSeq.has_value();
    pass->saltReplaced = salt.replacedStoredSalt && syncedBefore;
    if (pass->saltReplaced) {
        auto checking = keyOpensNewestCloudRow(pass->key);
        const std::optional<bool> opens = co_await std::move(checking);
        // Until the key opens the cloud, every pass tells of the change, also one with the old
        // password typed again. A cloud emptied for the change proves nothing either way: it is
        // told once. A check that could not reach the server leaves it all for the next pass.
        if (opens.value_or(true)) {
            auto settling = deps_.passwords->settleSaltReplacement();
            co_await std::move(settling);
        }
        if (!opens.value_or(false)) {
            auto handling = wrongPassword(pass);
            co_return co_await std::move(handling);
        }
    } else if (salt.replacedStoredSalt) {
        auto settling = deps_.passwords->settleSaltReplacement();
        co_await std::move(settling);
    }
    co_return std::nullopt;
}

// The download, the tables added since, and the download cursors stored.
Task<std::optional<SyncResult>> SyncOrchestrator::downloadStage(std::shared_ptr<PassContext> pass) {
    SyncPassMetrics& m = pass->metrics;
    const db::SyncMetadataData& meta = *pass->metadata;
    auto downloading = downloadAndImport(pass);
    if (auto early = co_await std::move(downloading)) {
        co_return std::move(*early);
    }
    auto catchingUp = catchUpNewTables(pass, !pass->downloadTimeCursor && !pass->downloadSeqCursor);
    co_await std::move(catchingUp);
    auto firstWrite = writeMetadata(meta.id, meta.lastSyncStatus, meta.lastSyncError,
                                    nextDownloadTimeCursor(meta.lastSyncAt, m),
                                    nextDownloadSequence(meta.lastSyncSeq, m));
    co_await std::move(firstWrite);
    co_return std::nullopt;
}

// The local changes up, the upload cursor stored, then the media and the rows naming them.
Task<void> SyncOrchestrator::uploadStage(std::shared_ptr<PassContext> pass, PassStart start) {
    SyncPassMetrics& m = pass->metrics;
    const db::SyncMetadataData& meta = *pass->metadata;
    if (pass->source == SyncActivitySource::manual) {
        quota_.clear();
    }
    auto uploading = uploadLocalChanges(pass);
    co_await std::move(uploading);
    // What went up is known to have reached the cloud even when a later stage fails: the next
    // pass must not take those edits for unsent ones (and keep conflict copies of them) when
    // another device has written over them since.
    auto uploadWrite =
        writeMetadata(meta.id, meta.lastSyncStatus, meta.lastSyncError, std::nullopt, std::nullopt,
                      advanceTimeCursor(meta.lastUploadAt, m.uploadCursorCandidate));
    co_await std::move(uploadWrite);
    if (start.wholeLibrary && !m.notesQuotaExceeded && start.prefs != nullptr) {
        start.prefs->remove(start.markerKey);
    }
    // Whole seconds, as the media stage stamps the rows of the files it uploads.
    const DateTime mediaStart = DateTime::nowUtc().subtract(Duration(1'000'000));
    auto moving = syncMedia(pass);
    co_await std::move(moving);
    if (m.uploadedMedia > 0 && !m.notesQuotaExceeded) {
        // The rows of the files just uploaded now name their cloud copies: they go up in this
        // pass, so another device can fetch the file after its own next pass instead of waiting
        // for this device's. The upload cursor stays where the main upload left it.
        const std::optional<DateTime> candidate = m.uploadCursorCandidate;
        pass->uploadTables = std::set<std::string>{"media_assets"};
        pass->uploadCursor = mediaStart;
        auto marking = uploadLocalChanges(pass);
        co_await std::move(marking);
        m.uploadCursorCandidate = candidate;
    }
}

// Tombstones purged here and on the backend; the lists read the pass between the two.
Task<void> SyncOrchestrator::cleanUpStage(std::shared_ptr<PassContext> pass) {
    const db::SyncMetadataData& meta = *pass->metadata;
    std::set<std::string> unsent;
    if (deps_.outbox) {
        auto reading = deps_.outbox->queuedKeys();
        unsent = co_await std::move(reading);
    }
    auto purging = deps_.tombstones->cleanUpLocal(meta.lastUploadAt, pass->deviceId, unsent);
    co_await std::move(purging);
    // No later stage writes a note: the lists read the pass now, beside its bookkeeping (the
    // backend's tombstone purge, a request of ≈0.1 s, the status and the usage), instead of after
    // it. A large download's lists were held until here.
    auto releasing = releaseLists(pass);
    co_await std::move(releasing);
    auto expiring = deps_.tombstones->cleanUpBackend();
    co_await std::move(expiring);
}

// The pass's status stored, its usage recorded, and its outcome told.
Task<SyncResult> SyncOrchestrator::finishPass(std::shared_ptr<PassContext> pass) {
    SyncPassMetrics& m = pass->metrics;
    const db::SyncMetadataData& meta = *pass->metadata;
    SyncSuccess success;
    success.items = m.downloadedRows + m.uploadedRows + m.uploadedMedia + m.deletedMedia;
    success.message = syncSuccessMessage(m);
    const std::int64_t copies = deps_.importer->takeConflictCopies();
    const std::string status = m.notesQuotaExceeded            ? "error"
                               : m.conflicts > 0 || copies > 0 ? "conflict"
                                                               : "success";
    auto secondWrite = writeMetadata(
        meta.id, status,
        m.notesQuotaExceeded ? std::optional<std::string>("QUOTA_EXCEEDED: notes") : std::nullopt,
        nextDownloadTimeCursor(meta.lastSyncAt, m), nextDownloadSequence(meta.lastSyncSeq, m),
        advanceTimeCursor(meta.lastUploadAt, m.uploadCursorCandidate));
    co_await std::move(secondWrite);

    if (m.notesQuotaExceeded) {
        deps_.indicator->reportIssue(
            kNotesLimitMessage, m.refusedThisPass && pass->source != SyncActivitySource::manual);
        co_return errorResult("QUOTA_EXCEEDED", SyncErrorCode::quotaExceeded);
    }
    auto recording = recordUsage(m, pass->source, m.conflicts > 0);
    co_await std::move(recording);
    if (m.filesQuotaExceeded) {
        deps_.indicator->reportIssue(
            kFilesLimitMessage, m.refusedThisPass && pass->source != SyncActivitySource::manual);
    }
    if (copies > 0) {
        // Told once per pass, in the pass that kept them.
        deps_.indicator->reportConflictCopies(conflictCopiesMessage(copies));
        co_return SyncConflict{copies, conflictCopiesMessage(copies)};
    }
    if (m.conflicts > 0) {
        deps_.indicator->reportIssue(kConflictIssue, false);
        co_return SyncConflict{
            m.conflicts, "Sync completed with " + std::to_string(m.conflicts) + " conflict(s)"};
    }
    if (m.foreignKeyRows) {
        deps_.indicator->reportIssue(kForeignKeyRowsIssue, false);
    } else if (!m.filesQuotaExceeded) {
        deps_.indicator->markSuccess();
    }
    // Another device kept them, but the user reads the list here too: the same kept notice. A
    // first download brings the library as it is, old copies included: nothing changed here.
    const std::int64_t received = deps_.importer->takeReceivedConflictCopies();
    if (received > 0 && (meta.lastSyncAt || meta.lastSyncSeq)) {
        deps_.indicator->reportConflictCopies(receivedConflictCopiesMessage(received));
    }
    co_return success;
}

Task<SyncResult> SyncOrchestrator::failurePath(std::shared_ptr<PassContext> pass,
                                               std::exception_ptr failure) {
    bool sessionExpired = false;
    std::string sessionMessage;
    try {
        std::rethrow_exception(failure);
    } catch (const SessionExpiredException& e) {
        sessionExpired = true;
        sessionMessage = e.message();
    } catch (...) {
    }
    if (sessionExpired) {
        bool refreshed = false;
        if (pass->allowRetry) {
            try {
                auto refreshing = deps_.gateway->client().auth().refreshSession();
                const auto session = co_await std::move(refreshing);
                refreshed = !session.user.id.empty() ||
                            deps_.gateway->client().auth().currentSession().has_value();
            } catch (const std::exception& error) {
                debugLog(std::string("SYNC_UPLOAD session refresh failed: ") + error.what());
            }
        }
        if (refreshed) {
            deps_.indicator->clearIssue();
            auto again = syncOnce(pass->password, pass->source, pass->forceFullSync, false);
            co_return co_await std::move(again);
        }
        deps_.indicator->requireReauth(sessionMessage);
        co_return errorResult("SESSION_EXPIRED", SyncErrorCode::sessionExpired,
                              describeError(failure));
    }
    const std::string text = describeError(failure);
    const SyncErrorCode code = syncErrorCodeFromMessage(text, text);
    if (code == SyncErrorCode::quotaExceeded) {
        quota_.block(SyncQuotaKind::notes);
        deps_.indicator->reportIssue(kNotesLimitMessage,
                                     pass->source != SyncActivitySource::manual);
    } else {
        deps_.indicator->reportIssue(syncFailureText(failure), false);
    }
    if (pass->metadata) {
        auto writing = writeMetadata(pass->metadata->id, "error", text);
        co_await std::move(writing);
    }
    co_return errorResult(code == SyncErrorCode::quotaExceeded ? std::string(kNotesLimitMessage)
                                                               : syncFailureText(failure),
                          code, text);
}

}  // namespace kestrova::cloud_sync
