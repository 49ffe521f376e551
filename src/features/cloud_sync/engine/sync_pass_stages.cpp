// The stages of a sync pass: download and import with the cursors held at failed rows, the
// compare-and-set upload with its quota handling, the import of conflict winners, the metadata
// writes, the pinned-note repair and the usage record.
#include <algorithm>
#include <map>
#include <set>

#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "features/cloud_sync/engine/sync_cursors.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "features/cloud_sync/engine/sync_pass_context.h"
#include "features/cloud_sync/export/sync_export_service.h"
#include "features/cloud_sync/media/media_sync_service.h"
#include "features/cloud_sync/services/sync_import_service.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"
#include "services/encryption/sync_row_crypto.h"
#include "services/sync_wire/sync_exceptions.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {
namespace {

// The short text goes to the indicator and the long one into the error the pass returns. Both are
// used only when this pass did not replace the salt; after a replaced salt wrongPassword shows
// kPasswordChangedElsewhereText instead.
constexpr const char* kWrongPasswordIssue = "Encryption password rejected. Re-enter it to sync.";
constexpr const char* kWrongPasswordDetail =
    "All encrypted data failed to decrypt. This usually means:\n"
    "1. You entered the wrong encryption password, OR\n"
    "2. The data was encrypted with a different password on another device.\n"
    "\n"
    "Your password has been cleared. Please re-enter it to try again.";

// The text sent as p_source in the usage record. The switch has no default, so a compiler that
// checks enum switches can point out a new source that has no text yet.
const char* sourceText(SyncActivitySource source) {
    switch (source) {
        case SyncActivitySource::realTimeWatcher:
            return "real_time_watcher";
        case SyncActivitySource::manual:
            return "manual";
        case SyncActivitySource::auto_:
            return "auto";
        // Has no text of its own and leaves the switch for the shared "unknown" below.
        case SyncActivitySource::keyDerivation:
            break;
    }
    return "unknown";
}

}  // namespace

// Keeps the earliest failure over all the imports of a pass: pages whose earliest failed sequences
// are 120 and 90 leave 90. Time and sequence are lowered separately and may come from different
// rows. A result without a failure time holds no cursor at all, and one without a sequence leaves
// the sequence hold as it was.
void SyncPassMetrics::accountFailedRows(const SyncSuccess& imported) {
    if (imported.failedRows <= 0 || !imported.earliestFailedUpdatedAt) {
        return;
    }
    const DateTime failed = imported.earliestFailedUpdatedAt->toUtc();
    if (!earliestFailedRowUpdatedAt || failed.isBefore(*earliestFailedRowUpdatedAt)) {
        earliestFailedRowUpdatedAt = failed;
    }
    if (imported.earliestFailedServerSeq) {
        // value_or starts the minimum at the new value itself, so the first failure is not
        // compared with a made-up 0.
        earliestFailedRowServerSeq =
            std::min(earliestFailedRowServerSeq.value_or(*imported.earliestFailedServerSeq),
                     *imported.earliestFailedServerSeq);
    }
}

// The page sink passes 0 for `reads`, because the download's requests are added once from its
// final result; settleConflicts passes its own count. The maxima also take in rows that later fail
// to import, which is why the two cursor functions below have to pull them back.
void SyncPassMetrics::accountDownloaded(const std::vector<EncryptedSyncRow>& rows,
                                        std::int64_t reads) {
    downloadedRows += static_cast<std::int64_t>(rows.size());
    readRequests += reads;
    egressBytes += backend::wireSize(rows);
    for (const auto& row : rows) {
        if (!maxDownloadedUpdatedAt || row.updatedAt.isAfter(*maxDownloadedUpdatedAt)) {
            maxDownloadedUpdatedAt = row.updatedAt.toUtc();
        }
        if (row.serverSeq) {
            maxDownloadedServerSeq =
                std::max(maxDownloadedServerSeq.value_or(*row.serverSeq), *row.serverSeq);
        }
    }
}

// The two row counts appear even at zero, the other parts only when there is something to tell,
// for example "Downloaded 3 rows, uploaded 0 rows, files are at the sync limit".
std::string syncSuccessMessage(const SyncPassMetrics& m) {
    std::string text = "Downloaded " + std::to_string(m.downloadedRows) + " rows, uploaded " +
                       std::to_string(m.uploadedRows) + " rows";
    if (m.uploadedMedia >= 1) {
        text += ", uploaded " + std::to_string(m.uploadedMedia) + " media object(s)";
    }
    if (m.deletedMedia >= 1) {
        text += ", deleted " + std::to_string(m.deletedMedia) + " media object(s)";
    }
    if (m.filesQuotaExceeded) {
        text += ", files are at the sync limit";
    }
    if (m.autoFixedConflicts >= 1) {
        text += ", auto-fixed " + std::to_string(m.autoFixedConflicts) + " conflict row(s)";
    }
    return text;
}

// The newest downloaded time, pulled back to Duration(1) before the earliest failed row so that
// the next download asks for that row again. With the newest row at 10:00 and a failure at 09:30,
// the candidate ends just before 09:30. The hold only ever lowers the candidate.
std::optional<DateTime> nextDownloadTimeCursor(const std::optional<DateTime>& stored,
                                               const SyncPassMetrics& m) {
    std::optional<DateTime> candidate = m.maxDownloadedUpdatedAt;
    if (candidate && m.earliestFailedRowUpdatedAt) {
        const DateTime held = m.earliestFailedRowUpdatedAt->subtract(Duration(1));
        if (!candidate->isBefore(held)) {
            candidate = held;
        }
    }
    return advanceTimeCursor(stored, candidate);
}

// The sequence counterpart of the time cursor, and it does not move backwards. With a newest
// sequence of 500 and a failure at 420 the candidate is 419: a stored 400 advances to 419, while a
// stored 450 stays. When no downloaded row carried a sequence, the stored value is kept.
std::optional<std::int64_t> nextDownloadSequence(const std::optional<std::int64_t>& stored,
                                                 const SyncPassMetrics& m) {
    if (!m.maxDownloadedServerSeq) {
        return stored;
    }
    std::int64_t candidate = *m.maxDownloadedServerSeq;
    if (m.earliestFailedRowServerSeq) {
        candidate = std::min(candidate, *m.earliestFailedRowServerSeq - 1);
    }
    if (!stored || candidate >= *stored) {
        // A failed row with sequence 0 would give -1, so the cursor stops at 0.
        return std::max<std::int64_t>(candidate, 0);
    }
    return stored;
}

std::int64_t SyncOrchestrator::parkedRowCount() const {
    PreferencesStore* prefs = preferences();
    return prefs == nullptr ? 0 : prefs->getInt(kParkedRowsKey).value_or(0);
}

// Keeps one row that can never be imported from holding the cursors for good. It has to run after
// the last page's failures are counted and before the next cursors are worked out, since it
// releases them by clearing the failure marks in the metrics. Only the earliest failure is
// followed from pass to pass; a pass without failures forgets the count. Without preferences
// nothing can be counted, so the hold stays.
void SyncOrchestrator::parkRepeatedFailure(SyncPassMetrics& m) {
    PreferencesStore* prefs = preferences();
    if (prefs == nullptr) {
        return;
    }
    if (!m.earliestFailedRowUpdatedAt) {
        prefs->remove(kImportFailureKey);
        return;
    }
    // Names the failure by sequence and time, for example "420@1700000000000000", with -1 for a
    // row that has no sequence. A different earliest failure gives another mark and starts again
    // at 1.
    const std::string mark = std::to_string(m.earliestFailedRowServerSeq.value_or(-1)) + "@" +
                             std::to_string(m.earliestFailedRowUpdatedAt->epochMicros);
    const auto stored =
        prefs->getStringList(kImportFailureKey).value_or(std::vector<std::string>{});
    std::int64_t times = 1;
    // A stored list of another shape counts as no history, and a count that does not parse is
    // taken as 0, so this pass becomes the first failure.
    if (stored.size() == 2 && stored[0] == mark) {
        times = parseDecimalInt(stored[1]).value_or(0) + 1;
    }
    // With a limit of N, the first N - 1 passes store the count and leave the cursors held; the
    // Nth goes on to park.
    if (times < kParkAfterFailures) {
        prefs->setStringList(kImportFailureKey, {mark, std::to_string(times)});
        return;
    }
    debugLog("SYNC_UPLOAD a downloaded row failed to import " + std::to_string(times) +
             " passes in a row and is skipped: " + mark);
    prefs->remove(kImportFailureKey);
    prefs->setInt(kParkedRowsKey, prefs->getInt(kParkedRowsKey).value_or(0) + 1);
    // With both marks gone, nextDownloadTimeCursor and nextDownloadSequence can run up to the
    // newest downloaded row.
    m.earliestFailedRowUpdatedAt.reset();
    m.earliestFailedRowServerSeq.reset();
}

// Fetches whole tables once per device, for rows the download cursors may already have passed. The
// keys done so far are stored only when the import had no failed row, so a partial result repeats
// the entire fetch in the next pass. After a download of everything there is nothing to fetch and
// the keys are just marked.
Task<void> SyncOrchestrator::catchUpNewTables(std::shared_ptr<PassContext> pass,
                                              bool downloadedEverything) {
    // Each pair is a mark and the table it fetches. Several marks may name one table: a device
    // that has "ai_skills" but not "ai_skills.sensitive" fetches ai_skills again. A device with no
    // marks has five keys to settle but fetches three tables, since the set drops repeats. A new
    // mark here makes every device fetch its table once more.
    static const std::vector<std::pair<std::string, std::string>> kKeys = {
        {"ai_memory_entries", "ai_memory_entries"},
        {"ai_skills", "ai_skills"},
        {"ai_memory_entries.sensitive", "ai_memory_entries"},
        {"ai_skills.sensitive", "ai_skills"},
        {"companion_friendship", "companion_friendship"}};
    PreferencesStore* prefs = preferences();
    if (prefs == nullptr) {
        co_return;
    }
    try {
        const auto stored =
            prefs->getStringList(kTableCatchUpKey).value_or(std::vector<std::string>{});
        std::set<std::string> done(stored.begin(), stored.end());
        std::set<std::string> tables;
        for (const auto& [key, table] : kKeys) {
            if (!done.contains(key)) {
                done.insert(key);
                tables.insert(table);
            }
        }
        if (tables.empty()) {
            co_return;
        }
        if (!downloadedEverything) {
            auto fetching = deps_.gateway->downloadTableRows(tables);
            backend::DownloadRowsResult fetched = co_await std::move(fetching);
            pass->metrics.readRequests += fetched.readRequests;
            pass->metrics.egressBytes += backend::wireSize(fetched.rows);
            if (!fetched.rows.empty()) {
                const auto count = static_cast<std::int64_t>(fetched.rows.size());
                deps_.watcher->pause();
                SyncResult imported;
                try {
                    auto importing = deps_.importer->importRows(std::move(fetched.rows), pass->key);
                    imported = co_await std::move(importing);
                } catch (...) {
                    deps_.watcher->resume();
                    throw;
                }
                deps_.watcher->resume();
                const auto* success = std::get_if<SyncSuccess>(&imported);
                if (success == nullptr || success->failedRows > 0) {
                    co_return;  // tried again by the next pass
                }
                // Only the count is added. Through accountDownloaded these rows would also raise
                // the maxima, and the cursors could pass rows of other tables that this fetch did
                // not ask for.
                pass->metrics.downloadedRows += count;
            }
        }
        prefs->setStringList(kTableCatchUpKey, std::vector<std::string>(done.begin(), done.end()));
    } catch (const std::exception& error) {
        // Never fails the pass; the next one tries again.
        debugLog(std::string("SYNC_UPLOAD table catch-up failed: ") + error.what());
    }
}

// Deletions go first and run even while the file quota is blocked, since they need no room. The
// block is read before them, so room freed by this purge does not start an upload in the same
// pass. A quota refusal ends the stage normally with flags set; other failures reach the caller.
Task<void> SyncOrchestrator::syncMedia(std::shared_ptr<PassContext> pass) {
    SyncPassMetrics& m = pass->metrics;
    const bool blocked = quota_.isBlocked(SyncQuotaKind::files);
    if (!deps_.media) {
        m.filesQuotaExceeded = blocked;
        co_return;
    }
    auto purging = deps_.media->purgeDeletedMedia();
    const MediaDeleteSyncResult purged = co_await std::move(purging);
    m.deletedMedia = purged.deleted;
    m.writeRequests += purged.storageWrites;
    if (blocked) {
        m.filesQuotaExceeded = true;
        co_return;
    }
    std::optional<MediaUploadSyncResult> uploaded;
    std::exception_ptr failure;
    try {
        auto uploading = deps_.media->uploadPendingMedia(pass->key);
        uploaded = co_await std::move(uploading);
    } catch (const SessionExpiredException&) {
        // Passed on untouched, so that it is not turned into text and tested as a quota refusal.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string text = describeError(failure);
        if (!isQuotaExceededError(text, text)) {
            std::rethrow_exception(failure);
        }
        m.filesQuotaExceeded = true;
        // Tells a refusal met in this pass from a block that was already in force, which sets only
        // filesQuotaExceeded.
        m.refusedThisPass = true;
        quota_.block(SyncQuotaKind::files);
        co_return;
    }
    // Set whenever no failure was caught, so reading it here needs no check.
    m.uploadedMedia = uploaded->uploaded;
    m.ingressBytes += uploaded->bytesUploaded;
    m.writeRequests += uploaded->storageWrites;
}

// Needs pass->metadata to be loaded. The download comes here only when no row was readable, a
// well-formed row failed authentication and the key has no record of opening rows before. The
// cached key goes as well as the password, or the key made from the rejected password would
// remain.
Task<SyncResult> SyncOrchestrator::wrongPassword(std::shared_ptr<PassContext> pass) {
    auto dropping = deps_.passwords->clearCachedKey();
    co_await std::move(dropping);
    auto clearing = deps_.passwords->clearPassword();
    co_await std::move(clearing);
    // No cursors are passed, so they stay where they were and the rows are downloaded again once
    // the right password is entered.
    auto writing = writeMetadata(pass->metadata->id, "error", std::string("WRONG_PASSWORD"));
    co_await std::move(writing);
    SyncError error;
    error.message = "WRONG_PASSWORD";
    error.code = SyncErrorCode::wrongPassword;
    if (pass->saltReplaced) {
        // Told in so many words, also after an automatic pass: the user must type the new one.
        deps_.indicator->reportIssue(kPasswordChangedElsewhereText, true);
        error.error = kPasswordChangedElsewhereText;
    } else {
        deps_.indicator->reportIssue(kWrongPasswordIssue, false);
        error.error = kWrongPasswordDetail;
    }
    co_return error;
}

// Three answers: empty when the cloud has no row to test with, true when the key opened the row,
// false when it did not. Callers must not read the empty answer as a wrong key.
Task<std::optional<bool>> SyncOrchestrator::keyOpensNewestCloudRow(std::vector<std::uint8_t> key) {
    auto fetching = deps_.gateway->fetchKeyCheckRow();
    std::optional<EncryptedSyncRow> row = co_await std::move(fetching);
    if (!row) {
        co_return std::nullopt;
    }
    std::vector<EncryptedSyncRow> rows;
    rows.push_back(std::move(*row));
    auto decrypting = services::decryptSyncRowsInWorker(std::move(rows), std::move(key));
    const auto opened = co_await std::move(decrypting);
    // Both halves are needed: a row that came back neither opened nor failed proves nothing about
    // the key.
    co_return std::optional<bool>(opened.failures.empty() && !opened.rows.empty());
}

// Has to run before the rows are encrypted. Rows the cloud does not have, and rows this device
// wrote last, keep their version.
Task<std::vector<SyncRow>> SyncOrchestrator::raiseOverCloudVersions(std::vector<SyncRow> rows) {
    if (rows.empty()) {
        co_return rows;
    }
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& row : rows) {
        keys.emplace_back(row.tableName, row.rowId);
    }
    // A failed read fails the upload: a row sealed under its own version would replace another
    // device's copy of a higher one, which that device keeps, and the two never converge.
    auto reading = deps_.gateway->readCloudRowStates(std::move(keys));
    const std::map<std::string, backend::CloudRowState> states = co_await std::move(reading);
    // Other devices merge by version first: a copy that replaces another device's write must
    // carry a higher version than that write, or they would keep theirs and never converge.
    for (SyncRow& row : rows) {
        const auto it = states.find(rowKey(row.tableName, row.rowId));
        // A table without versions names no writer either: there is nothing to raise over.
        if (it != states.end() && it->second.versioned &&
            it->second.lastWriter != row.lastWriterDeviceId) {
            // Over another device's version 7, a local 5 becomes 8 and a local 9 stays 9.
            row.version = std::max(row.version, it->second.rowVersion + 1);
        }
    }
    co_return rows;
}

// Replaces this device's losing copies with the cloud's. The conflict count is set first and
// cleared only at the end, so an early return or a failed import leaves the conflicts reported as
// open.
Task<void> SyncOrchestrator::settleConflicts(std::shared_ptr<PassContext> pass,
                                             std::vector<backend::UploadRowOutcome> conflicts) {
    SyncPassMetrics& m = pass->metrics;
    m.conflicts = static_cast<std::int64_t>(conflicts.size());
    auto downloading = deps_.gateway->downloadRowsByKeys(conflicts);
    backend::DownloadRowsResult winners = co_await std::move(downloading);
    if (winners.rows.empty()) {
        co_return;
    }
    ImportRowsOptions options;
    for (const auto& outcome : conflicts) {
        // The rows lost the compare-and-set, so the importer is told to take the cloud's copy of
        // each by key.
        options.forceAcceptRowKeys.insert(outcome.key());
    }
    // A copy, because the import below consumes the originals and the accounting after it still
    // needs the rows.
    std::vector<EncryptedSyncRow> rows = winners.rows;
    deps_.watcher->pause();
    SyncResult imported;
    try {
        auto importing = deps_.importer->importRows(std::move(winners.rows), pass->key, options);
        imported = co_await std::move(importing);
    } catch (...) {
        deps_.watcher->resume();
        throw;
    }
    deps_.watcher->resume();
    if (const auto* error = std::get_if<SyncError>(&imported)) {
        // This includes a key that opens none of the winners: here it fails the upload and does
        // not clear the password.
        throw SyncUploadException("Failed to import conflict winner rows: " + error->message);
    }
    if (const auto* success = std::get_if<SyncSuccess>(&imported)) {
        m.accountFailedRows(*success);
    }
    m.accountDownloaded(rows, winners.readRequests);
    m.autoFixedConflicts = static_cast<std::int64_t>(conflicts.size());
    m.conflicts = 0;
}

// Status and error are written each time, so leaving the error empty clears the previous one. For
// the cursors the outer optional says whether to touch the column and the inner one what to write:
// an empty outer value keeps last_sync_seq, while a present but empty inner value sets it to NULL.
Task<void> SyncOrchestrator::writeMetadata(std::int64_t rowId, std::string status,
                                           std::optional<std::string> error,
                                           std::optional<std::optional<DateTime>> downloadCursor,
                                           std::optional<std::optional<std::int64_t>> downloadSeq,
                                           std::optional<std::optional<DateTime>> uploadCursor) {
    std::string sql =
        "UPDATE sync_metadata SET last_sync_status = ?, last_sync_error = ?, "
        "updated_at = ?";
    std::vector<db::SqlValue> args = {db::toSqlValue(status), db::toSqlValue(error),
                                      db::toSqlValue(deps_.clock())};
    if (downloadCursor) {
        sql += ", last_sync_at = ?";
        args.push_back(db::toSqlValue(*downloadCursor));
    }
    if (downloadSeq) {
        sql += ", last_sync_seq = ?";
        args.push_back(db::toSqlValue(*downloadSeq));
    }
    if (uploadCursor) {
        sql += ", last_upload_at = ?";
        args.push_back(db::toSqlValue(*uploadCursor));
    }
    sql += " WHERE id = ?";
    // The id belongs to the last placeholder, so it must be added after the optional columns.
    args.push_back(db::toSqlValue(rowId));
    auto writing =
        deps_.database->customUpdate(std::move(sql), std::move(args),
                                     {db::TableUpdate{"sync_metadata", db::UpdateKind::update}});
    co_await std::move(writing);
}

// Makes the export list pinned notes it has already passed. Only notes at or before the upload
// cursor are stamped, as later ones are exported anyway; the new time puts them after the cursor,
// and the raised version lets them win the merge on other devices.
Task<void> SyncOrchestrator::pinnedRepair(std::string deviceId, DateTime uploadCursor) {
    PreferencesStore* prefs = preferences();
    if (prefs == nullptr || prefs->getBool(kPinnedRepairKey).value_or(false)) {
        co_return;
    }
    // Announced only when a pinned note was stamped: the repair runs in a device's second pass,
    // right after a first download, and an announcement that changed nothing made every list of
    // the notes read the whole library again while it was still being read after that download.
    auto stamping = deps_.database->run(
        [args = std::vector<db::SqlValue>{db::toSqlValue(deps_.clock()), db::toSqlValue(deviceId),
                                          db::toSqlValue(uploadCursor)}](db::Session& s) {
            const std::int64_t stamped = s.runUpdate(
                "UPDATE thoughts SET updated_at = ?, version = version + 1, "
                "last_writer_device_id = ? WHERE pinned_at IS NOT NULL AND updated_at <= ?",
                args);
            if (stamped > 0) {
                s.notify({db::TableUpdate{"thoughts", db::UpdateKind::update}});
            }
        });
    co_await std::move(stamping);
    // Set only after the update has succeeded, so a failed repair is tried again. Without this
    // mark every run would raise the versions again, which is also why nothing is done when there
    // are no preferences.
    prefs->setBool(kPinnedRepairKey, true);
}

// Sends the pass's totals as one event. An unknown app version is left out of the parameters, and
// a failed request is passed on to the caller.
Task<void> SyncOrchestrator::recordUsage(const SyncPassMetrics& m, SyncActivitySource source,
                                         bool hadConflict) {
    backend::Json params = {
        {"p_source", sourceText(source)},      {"p_had_conflict", hadConflict},
        {"p_uploaded_rows", m.uploadedRows},   {"p_downloaded_rows", m.downloadedRows},
        {"p_ingress_bytes", m.ingressBytes},   {"p_egress_bytes", m.egressBytes},
        {"p_write_requests", m.writeRequests}, {"p_read_requests", m.readRequests},
        {"p_count_as_session", true},          {"p_client_platform", "linux"}};
    if (const auto version = deps_.appVersion()) {
        params["p_app_version"] = *version;
    }
    auto recording = deps_.gateway->recordUsageEvent(std::move(params));
    co_await std::move(recording);
}

}  // namespace kestrova::cloud_sync
