/*
 * Carries a downloaded batch from ciphertext to stored rows: openRows decrypts it, importOpened
 * wraps runImport so that exceptions become a SyncError, and runPass does the writing in one
 * database transaction. Decryption failures are tallied before the pass and merged into its
 * counters afterwards, so the caller sees one total. Links and rows that a pass could not finish
 * collect in pendingLinks_ and waitingRows_ across batches. consolidatePendingLinks drains both,
 * so it belongs after the last batch of a download.
 */
#include "features/cloud_sync/services/sync_import_service.h"

#include <exception>
#include <utility>

#include "core/async/main_loop.h"
#include "core/async/started_task.h"
#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "db/creation/schema_statements.h"
#include "features/cloud_sync/models/import_value_readers.h"

namespace kestrova::cloud_sync {
namespace {

// The code is worked out from the full message together with the raw error text, so rewording the
// prefix can change what syncErrorCodeFromMessage sees.
SyncError importFailure(const std::string& error) {
    SyncError failure;
    failure.message = "Failed to import rows: " + error;
    failure.code = syncErrorCodeFromMessage(failure.message, error);
    failure.error = error;
    return failure;
}

// The ids of the notes with these sync ids.
std::vector<std::int64_t> noteIdsOf(db::Session& session, const std::vector<std::string>& syncIds) {
    std::vector<std::int64_t> ids;
    // One query runs per slice, and the answers are joined. A sync id without a note adds nothing,
    // so the result can be shorter than the input and does not line up with it by position.
    for (const auto& slice : slicesOf(syncIds)) {
        std::string sql = "SELECT id FROM thoughts WHERE sync_id IN (";
        std::vector<db::SqlValue> args;
        for (const std::string& id : slice) {
            // The first id of a slice adds "?" and later ones ", ?", so three ids give "IN (?, ?,
            // ?)". This works because args is new for each slice and grows only after the test.
            sql += args.empty() ? "?" : ", ?";
            args.emplace_back(id);
        }
        for (const db::ResultRow& row : session.select(sql + ")", args)) {
            ids.push_back(row.read<std::int64_t>("id"));
        }
    }
    return ids;
}

// Shared by the separate preparation job and the one inside the import's transaction, so both make
// the same tables.
void makeRecapTablesIn(db::Session& session) {
    for (const std::string& statement : db::recapTableStatements()) {
        session.execute(statement);
    }
}

}  // namespace

SyncImportService::SyncImportService(SyncImportDependencies dependencies)
    : deps_(std::move(dependencies)) {}

// Works in two steps: the database worker turns sync ids into note ids, then the main thread asks
// the editor about each. Without an editor or any ids, the database is not asked at all.
Task<std::set<std::int64_t>> SyncImportService::editingProtectedIds(
    std::vector<std::string> syncIds) {
    std::set<std::int64_t> protectedIds;
    if (!deps_.editor || syncIds.empty()) {
        co_return protectedIds;
    }
    auto read = [syncIds = std::move(syncIds)](db::Session& session) {
        return noteIdsOf(session, syncIds);
    };
    auto pending = deps_.database->run(std::move(read));
    const std::vector<std::int64_t> ids = co_await std::move(pending);
    // The editing tracker lives on the main thread; the transaction only reads the answer.
    for (const std::int64_t id : ids) {
        if (deps_.editor->isNoteBeingEdited(id)) {
            protectedIds.insert(id);
        }
    }
    co_return protectedIds;
}

// Static, with the database passed by value, so the coroutine holds its own share of it and does
// not depend on the service object. The 0 only gives the job a value to return.
Task<int> SyncImportService::makeRecapTables(std::shared_ptr<db::AppDatabase> database) {
    auto creating = database->run([](db::Session& session) {
        makeRecapTablesIn(session);
        return 0;
    });
    co_return co_await std::move(creating);
}

// The route runImport takes when the preparation cannot run inside the import's job. The three
// results are collected in a fixed order, though all three tasks are started before the first
// wait.
Task<SyncImportService::Preparation> SyncImportService::prepare(
    std::vector<std::string> noteSyncIds) {
    // The three go to the worker together. Awaited one after another, each waited for a turn of
    // the main loop before the next was posted, and between two pages of a download the worker
    // had nothing else to do meanwhile.
    StartedTask<int> creating(makeRecapTables(deps_.database));
    StartedTask<std::string> deviceRead(deps_.deviceId());
    // Every note row of the batch, readable or not: only the imported ones are looked up.
    StartedTask<std::set<std::int64_t>> protectedRead(editingProtectedIds(std::move(noteSyncIds)));
    Preparation prepared;
    std::exception_ptr failure;
    try {
        auto created = creating.result();
        co_await std::move(created);
        auto device = deviceRead.result();
        prepared.deviceId = co_await std::move(device);
        auto protectedIds = protectedRead.result();
        prepared.editingProtectedIds = co_await std::move(protectedIds);
    } catch (...) {
        // A coroutine may not co_await inside a catch handler, so the exception is kept here and
        // the waiting for the other tasks happens after the block.
        failure = std::current_exception();
    }
    if (failure) {
        // None of them outlives the caller.
        auto settlingCreation = creating.settle();
        co_await std::move(settlingCreation);
        auto settlingDevice = deviceRead.settle();
        co_await std::move(settlingDevice);
        auto settlingProtected = protectedRead.settle();
        co_await std::move(settlingProtected);
        std::rethrow_exception(failure);
    }
    co_return prepared;
}

// The job fills locals of this coroutine, and the service's members change only after it has
// resumed. A pass that throws therefore adds no links or waiting rows.
Task<SyncImportService::PassOutcome> SyncImportService::runPass(std::vector<SyncRow> rows,
                                                                ImportPassOptions options,
                                                                JobPreparation prepareInJob) {
    std::shared_ptr<db::AppDatabase> database = deps_.database;
    PassOutcome outcome;
    std::vector<PendingLink> links;
    std::vector<SyncRow> waiting;
    // Capturing the locals by reference holds because this coroutine stays suspended, with its
    // frame alive, until the job has finished.
    auto body = [&, database](db::Session& session) {
        session.transaction([&](db::Session& s) {
            // Must come before the pass is built: the options are moved into ImportPass, so a
            // device id or protected note filled in later would not reach it.
            if (prepareInJob) {
                prepareInJob(s, options);
            }
            ImportPass pass(s, *database, std::move(options));
            pass.importBatch(rows);
            outcome.counters = pass.counters();
            outcome.deferredKeys = pass.deferredRowKeys();
            links = pass.takePendingLinks();
            waiting = pass.takeDeferredRows();
        });
    };
    auto job = database->run(std::move(body));
    co_await std::move(job);
    pendingLinks_.insert(pendingLinks_.end(), links.begin(), links.end());
    for (SyncRow& row : waiting) {
        const std::string key = rowKey(row.tableName, row.rowId);
        // A row that is already waiting is replaced by the newer arrival, so a row sent twice is
        // retried once, with its latest copy.
        waitingRows_.insert_or_assign(key, std::move(row));
    }
    co_return outcome;
}

Task<SyncResult> SyncImportService::importRows(std::vector<EncryptedSyncRow> rows,
                                               std::vector<std::uint8_t> key,
                                               ImportRowsOptions options) {
    auto opening = openRows(std::move(rows), std::move(key));
    OpenedRows opened = co_await std::move(opening);
    auto importing = importOpened(std::move(opened), std::move(options));
    co_return co_await std::move(importing);
}

// Apart from the decryptor in deps_ it touches no member state, which is what lets one batch open
// while another imports.
Task<OpenedRows> SyncImportService::openRows(std::vector<EncryptedSyncRow> rows,
                                             std::vector<std::uint8_t> key) {
    OpenedRows opened;
    opened.count = static_cast<std::int64_t>(rows.size());
    if (rows.empty()) {
        co_return opened;
    }
    // These lookups are built first because the rows are moved into the decryptor below, and a
    // decryption failure brings back only table, id and error. If a key occurs twice, the last
    // server sequence is kept but the first update time.
    for (const EncryptedSyncRow& row : rows) {
        std::string keyText = rowKey(row.tableName, row.rowId);
        if (row.serverSeq) {
            opened.serverSeqByRowKey[keyText] = *row.serverSeq;
        }
        opened.updatedByKey.try_emplace(std::move(keyText), row.updatedAt);
    }
    try {
        auto decrypting = deps_.decrypt(std::move(rows), std::move(key));
        opened.batch = co_await std::move(decrypting);
    } catch (...) {
        // The exception is carried in the result. runImport throws it again, and importOpened then
        // turns it into a SyncError.
        opened.failure = std::current_exception();
    }
    co_return opened;
}

Task<SyncResult> SyncImportService::importOpened(OpenedRows rows, ImportRowsOptions options) {
    // The count is of encrypted rows, so a batch in which every row failed to decrypt does not end
    // here. An empty batch leaves the deferred keys of the previous import as they were.
    if (rows.count == 0) {
        SyncSuccess empty;
        empty.message = "No rows to import";
        co_return SyncResult(std::move(empty));
    }
    // The batch's forced keys stand in the member while it runs, because runImport reads them from
    // there. They are copied, since options is still to be moved on, and the previous set is put
    // back after success and failure alike.
    std::set<std::string> keptAside = std::exchange(forcedRowKeys_, options.forceAcceptRowKeys);
    deferredRowKeys_.clear();
    SyncResult result;
    try {
        auto run = runImport(std::move(rows), std::move(options));
        result = co_await std::move(run);
    } catch (...) {
        result = importFailure(describeError(std::current_exception()));
    }
    forcedRowKeys_ = std::move(keptAside);
    co_return result;
}

Task<SyncResult> SyncImportService::runImport(OpenedRows rows, ImportRowsOptions options) {
    if (rows.failure) {
        std::rethrow_exception(rows.failure);
    }
    ImportPassOptions pass;
    pass.forcedRowKeys = forcedRowKeys_;
    pass.editor = deps_.editor.get();
    pass.batchSize = rows.count;
    pass.serverSeqByRowKey = std::move(rows.serverSeqByRowKey);
    const std::map<std::string, DateTime>& updatedByKey = rows.updatedByKey;
    DecryptedBatch& batch = rows.batch;
    if (options.onProgress) {
        // The pass reports from the database worker, so the call is sent over to the main thread.
        // The callback is copied because the decryption failures below still use the one in
        // options.
        pass.onProgress = [onProgress = options.onProgress](std::int64_t processed) {
            runOnMain([onProgress, processed] { onProgress(processed); });
        };
    }

    // Failures of the decryption count before anything is written.
    ImportCounters early;
    // Each failure counts as skipped and failed, and the smallest update time and sequence are
    // kept: failures at 40, 12 and 31 leave 12. A row sent without a sequence only takes part in
    // the time.
    for (const RowDecryptFailure& failure : batch.failures) {
        const std::string keyText = rowKey(failure.tableName, failure.rowId);
        ++early.skipped;
        ++early.failedRows;
        const auto updated = updatedByKey.find(keyText);
        if (updated != updatedByKey.end() &&
            (!early.earliestFailedUpdatedAt ||
             updated->second.toUtc().isBefore(*early.earliestFailedUpdatedAt))) {
            early.earliestFailedUpdatedAt = updated->second.toUtc();
        }
        const auto seq = pass.serverSeqByRowKey.find(keyText);
        if (seq != pass.serverSeqByRowKey.end() &&
            (!early.earliestFailedServerSeq || seq->second < *early.earliestFailedServerSeq)) {
            early.earliestFailedServerSeq = seq->second;
        }
        ++early.processed;
        // Progress goes out every 25 rows and once the batch size is reached: 60 failures in a
        // batch of 60 report at 25, 50 and 60.
        if (options.onProgress &&
            (early.processed >= pass.batchSize || early.processed - early.lastReported >= 25)) {
            early.lastReported = early.processed;
            options.onProgress(early.processed);
        }
    }
    // One readable row is enough to go on. With none, the call ends here, before anything in the
    // database is read or written.
    if (batch.rows.empty()) {
        if (options.onNoRowReadable) {
            options.onNoRowReadable(batch.failures);
        }
        SyncError error;
        error.message = "WRONG_PASSWORD";
        error.code = SyncErrorCode::wrongPassword;
        error.error =
            "All rows failed to decrypt. This likely means the encryption password is incorrect.";
        co_return SyncResult(std::move(error));
    }

    std::vector<std::string> noteSyncIds;
    for (const SyncRow& row : batch.rows) {
        if (row.tableName == "thoughts") {
            noteSyncIds.push_back(row.rowId);
        }
    }
    // The notes being edited, listed now: the batch's are found inside the import's job.
    std::optional<std::set<std::int64_t>> beingEdited;
    // A missing editor gives an empty set, not an empty optional, so the in-job route is still
    // taken. An optional left empty sends the batch through prepare instead.
    if (deps_.deviceIdInJob) {
        beingEdited = deps_.editor ? deps_.editor->notesBeingEdited() : std::set<std::int64_t>();
    }
    JobPreparation prepareInJob;
    if (deps_.deviceIdInJob && beingEdited) {
        prepareInJob = [readDeviceId = deps_.deviceIdInJob, beingEdited = std::move(*beingEdited),
                        syncIds = std::move(noteSyncIds)](db::Session& s, ImportPassOptions& o) {
            makeRecapTablesIn(s);
            o.deviceId = readDeviceId(s);
            if (beingEdited.empty()) {
                return;  // the usual case: no note of the batch can be open in an editor
            }
            // Only notes both in the batch and open are protected: with 3 and 9 open and 9 and 14
            // in the batch, just 9.
            for (const std::int64_t id : noteIdsOf(s, syncIds)) {
                if (beingEdited.contains(id)) {
                    o.editingProtectedIds.insert(id);
                }
            }
        };
    } else {
        auto preparing = prepare(std::move(noteSyncIds));
        Preparation preparation = co_await std::move(preparing);
        pass.deviceId = std::move(preparation.deviceId);
        pass.editingProtectedIds = std::move(preparation.editingProtectedIds);
    }
    pass.deviceName = deps_.deviceName ? deps_.deviceName() : std::string();

    std::int64_t noteRows = 0;
    for (const SyncRow& row : batch.rows) {
        noteRows += row.tableName == "thoughts" ? 1 : 0;
    }
    // The mark is set and cleared under the same condition, so a batch without notes leaves the
    // indicator alone.
    if (noteRows > 0 && deps_.indicator) {
        deps_.indicator->setImportingThoughts(noteRows);
    }
    PassOutcome outcome;
    std::exception_ptr failure;
    try {
        auto running = runPass(std::move(batch.rows), std::move(pass), std::move(prepareInJob));
        outcome = co_await std::move(running);
    } catch (...) {
        // Held back so that the indicator is cleared before the error travels on.
        failure = std::current_exception();
    }
    if (noteRows > 0 && deps_.indicator) {
        deps_.indicator->clearImportingThoughts();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Deferred keys describe this batch alone, while the conflict copy counts add up until the
    // caller takes them.
    deferredRowKeys_ = std::move(outcome.deferredKeys);
    conflictCopies_ += outcome.counters.conflictCopies;
    receivedConflictCopies_ += outcome.counters.receivedConflictCopies;

    // Merges the decryption failures into the pass's own counters. For time and sequence the
    // earlier of the two is kept: an early failure at 12 and a pass failure at 20 report 12.
    ImportCounters& c = outcome.counters;
    c.skipped += early.skipped;
    c.failedRows += early.failedRows;
    if (early.earliestFailedUpdatedAt &&
        (!c.earliestFailedUpdatedAt ||
         early.earliestFailedUpdatedAt->isBefore(*c.earliestFailedUpdatedAt))) {
        c.earliestFailedUpdatedAt = early.earliestFailedUpdatedAt;
    }
    if (early.earliestFailedServerSeq &&
        (!c.earliestFailedServerSeq ||
         *early.earliestFailedServerSeq < *c.earliestFailedServerSeq)) {
        c.earliestFailedServerSeq = early.earliestFailedServerSeq;
    }
    SyncSuccess success;
    success.items = c.imported;
    success.message = "Imported " + std::to_string(c.imported) + " rows";
    // Eight stored rows and two skipped ones read "Imported 8 rows (2 skipped)".
    if (c.skipped > 0) {
        success.message += " (" + std::to_string(c.skipped) + " skipped)";
    }
    success.failedRows = c.failedRows;
    success.earliestFailedUpdatedAt = c.earliestFailedUpdatedAt;
    success.earliestFailedServerSeq = c.earliestFailedServerSeq;
    co_return SyncResult(std::move(success));
}

Task<PendingLinkReport> SyncImportService::consolidatePendingLinks() {
    // The waiting rows go first, because their pass can record new links, which the step below
    // then picks up in the same call. A row whose note is still missing can be set aside again by
    // runPass.
    if (!waitingRows_.empty()) {
        std::vector<SyncRow> retry;
        for (auto& [key, row] : waitingRows_) {
            retry.push_back(std::move(row));
        }
        waitingRows_.clear();
        ImportPassOptions options;
        auto deviceRead = deps_.deviceId();
        options.deviceId = co_await std::move(deviceRead);
        options.deviceName = deps_.deviceName ? deps_.deviceName() : std::string();
        options.editor = deps_.editor.get();
        options.batchSize = static_cast<std::int64_t>(retry.size());
        auto running = runPass(std::move(retry), std::move(options));
        co_await std::move(running);
    }
    PendingLinkReport report;
    if (pendingLinks_.empty()) {
        co_return report;
    }
    // The list is moved to a local that outlives every job, since the slices are views into it.
    // The member starts empty again for links recorded later.
    const std::vector<PendingLink> links = std::exchange(pendingLinks_, {});
    for (std::size_t start = 0; start < links.size(); start += kPendingLinkSlice) {
        // The last slice takes what is left: 120 links at 50 each make slices of 50, 50 and 20.
        const std::size_t count = std::min(kPendingLinkSlice, links.size() - start);
        const std::span<const PendingLink> slice(links.data() + start, count);
        auto apply = [slice, &report](db::Session& session) {
            // Counted apart and added only after the transaction has returned, so a slice that
            // throws adds nothing to the report.
            PendingLinkReport sliceReport;
            session.transaction([&](db::Session& s) { applyPendingLinks(s, slice, sliceReport); });
            report.restored += sliceReport.restored;
            report.unresolved += sliceReport.unresolved;
        };
        auto job = deps_.database->run(std::move(apply));
        co_await std::move(job);
    }
    co_return report;
}

}  // namespace kestrova::cloud_sync
