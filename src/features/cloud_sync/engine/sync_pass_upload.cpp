// The upload stage of a sync pass: the exported rows go up a batch at a time (note bodies read,
// versions raised over the cloud's, encrypted, sent compare-and-set), each batch's plain rows let
// go as it is sealed, so a pass holds the export's metadata and two batches of bodies and cipher
// texts (the one going up and the next, sealed meanwhile) instead of every body and two copies of
// everything.
#include <algorithm>
#include <exception>
#include <iterator>
#include <map>

#include "core/async/started_task.h"
#include "features/cloud_sync/engine/sync_outbox_service.h"
#include "features/cloud_sync/engine/sync_pass_context.h"
#include "features/cloud_sync/export/sync_export_service.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/sync_row_crypto.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

// Large enough that the row cipher still splits a batch over its threads (from 512 rows).
constexpr std::size_t kUploadBatch = 1000;

}  // namespace

struct SyncOrchestrator::SealedBatch {
    std::vector<EncryptedSyncRow> rows;
    // The earliest listed time of a note that changed after the listing (left out).
    std::optional<DateTime> earliestChanged;
    // Each row's own version before it was raised over the cloud's: the one a later listing of
    // the unchanged row carries.
    std::map<std::string, std::int64_t> listedVersions;
};

Task<SyncOrchestrator::SealedBatch> SyncOrchestrator::sealBatch(std::shared_ptr<PassContext> pass,
                                                                std::vector<SyncRow> batch) {
    auto filling = deps_.exporter->fillNoteBodies(std::move(batch));
    NoteBodiesFilled filled = co_await std::move(filling);
    std::map<std::string, std::int64_t> listedVersions;
    for (const SyncRow& row : filled.rows) {
        listedVersions.emplace(rowKey(row.tableName, row.rowId), row.version);
    }
    auto stamping = raiseOverCloudVersions(std::move(filled.rows));
    batch = co_await std::move(stamping);
    auto sealing = services::encryptSyncRowsInWorker(pass->key, std::move(batch));
    SealedBatch sealed;
    sealed.rows = (co_await std::move(sealing)).rows;
    sealed.earliestChanged = filled.earliestChanged;
    sealed.listedVersions = std::move(listedVersions);
    co_return sealed;
}

Task<void> SyncOrchestrator::uploadLocalChanges(std::shared_ptr<PassContext> pass) {
    auto pausing = pauseMemoryMap(deps_.database);
    const std::int64_t mapSize = co_await std::move(pausing);
    std::exception_ptr failure;
    try {
        auto uploading = uploadWithoutMap(pass);
        co_await std::move(uploading);
    } catch (...) {
        failure = std::current_exception();
    }
    auto resuming = resumeMemoryMap(deps_.database, mapSize);
    co_await std::move(resuming);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

Task<void> SyncOrchestrator::uploadWithoutMap(std::shared_ptr<PassContext> pass) {
    SyncPassMetrics& m = pass->metrics;
    const bool blockedBefore = quota_.isBlocked(SyncQuotaKind::notes);
    if (blockedBefore) {
        m.notesQuotaExceeded = true;
        if (quota_.deletesHeld()) {
            co_return;
        }
    }
    ExportRequest request;
    request.localDeviceId = pass->deviceId;
    request.restrictToLocalWriter = pass->restrictToLocalWriter;
    request.since = pass->uploadCursor;
    request.tableNames = pass->uploadTables;
    request.deferNoteBodies = true;
    auto exporting = deps_.exporter->exportPlainDelta(request);
    std::vector<SyncRow> plain = co_await std::move(exporting);
    auto sentBefore = [this](const EncryptedSyncRow& row) {
        const auto it = acknowledged_.find(rowKey(row.tableName, row.rowId));
        return it != acknowledged_.end() &&
               it->second == std::make_pair(row.updatedAt.epochMicros, row.rowVersion);
    };
    // The plain rows of one batch, moved out of the export.
    auto batchFrom = [&plain](std::size_t from) {
        const auto begin = plain.begin() + static_cast<std::ptrdiff_t>(from);
        const auto end = plain.begin() +
                         static_cast<std::ptrdiff_t>(std::min(plain.size(), from + kUploadBatch));
        return std::vector<SyncRow>(std::make_move_iterator(begin), std::make_move_iterator(end));
    };
    std::vector<backend::UploadRowOutcome> conflicts, others;
    // What the cloud took (or already held), for the watcher's queue.
    std::map<std::string, DateTime> sent;
    std::optional<DateTime> earliestRefused, earliestChanged;
    bool quotaRefused = false;
    // The next batch is read and sealed while this one goes up; at most two are held.
    std::optional<StartedTask<SealedBatch>> next;
    if (!plain.empty()) {
        next.emplace(sealBatch(pass, batchFrom(0)));
    }
    for (std::size_t from = 0; from < plain.size(); from += kUploadBatch) {
        auto sealing = next->result();
        SealedBatch sealed = co_await std::move(sealing);
        next.reset();
        if (from + kUploadBatch < plain.size()) {
            next.emplace(sealBatch(pass, batchFrom(from + kUploadBatch)));
        }
        if (sealed.earliestChanged &&
            (!earliestChanged || sealed.earliestChanged->isBefore(*earliestChanged))) {
            earliestChanged = sealed.earliestChanged;
        }
        std::vector<EncryptedSyncRow> rows = std::move(sealed.rows);
        if (blockedBefore) {
            std::erase_if(rows, [](const EncryptedSyncRow& row) { return !row.deleted; });
        } else {
            for (const auto& row : rows) {
                if (!m.uploadCursorCandidate || row.updatedAt.isAfter(*m.uploadCursorCandidate)) {
                    m.uploadCursorCandidate = row.updatedAt.toUtc();
                }
            }
        }
        m.ingressBytes += backend::wireSize(rows);
        if (rows.empty()) {
            continue;
        }
        // What the outcomes need of the rows once the rows are gone: time and version.
        std::map<std::string, std::pair<DateTime, std::int64_t>> byKey;
        for (const auto& row : rows) {
            byKey.insert_or_assign(rowKey(row.tableName, row.rowId),
                                   std::make_pair(row.updatedAt, row.rowVersion));
        }
        m.writeRequests += (static_cast<std::int64_t>(rows.size()) + 199) / 200;
        // The batch being sealed ends before a failure leaves the pass.
        auto uploading =
            awaitLettingAheadEnd(deps_.gateway->uploadRows(std::move(rows), sentBefore), next);
        const backend::UploadRowsResult result = co_await std::move(uploading);
        std::map<std::string, std::pair<std::int64_t, std::int64_t>> taken;
        for (const auto& outcome : result.applied) {
            if (const auto it = byKey.find(outcome.key()); it != byKey.end()) {
                acknowledged_[it->first] = {it->second.first.epochMicros, it->second.second};
                sent.insert_or_assign(it->first, it->second.first);
                const auto listed = sealed.listedVersions.find(it->first);
                taken[it->first] = {
                    it->second.first.epochMicros,
                    listed != sealed.listedVersions.end() ? listed->second : it->second.second};
            }
            // Rows the cloud already held (re-exported inside the cursor overlap) were not
            // written.
            m.uploadedRows += outcome.status != "applied_stale_replay" ? 1 : 0;
        }
        for (const auto& outcome : result.rejected) {
            if (!outcome.isQuotaRejection()) {
                others.push_back(outcome);
                continue;
            }
            quotaRefused = true;
            const auto it = byKey.find(outcome.key());
            if (it != byKey.end() &&
                (!earliestRefused || it->second.first.isBefore(*earliestRefused))) {
                earliestRefused = it->second.first.toUtc();
            }
        }
        conflicts.insert(conflicts.end(), result.conflicts.begin(), result.conflicts.end());
        if (deps_.outbox) {
            deps_.outbox->rememberTaken(taken);
        }
        sealed.listedVersions.clear();
        releaseFreedMemory();
    }
    if (deps_.outbox) {
        // The watcher may have queued these rows while the pass held it: sent now, they are no
        // longer waiting (and an entry left behind would make a later download keep the text as
        // a conflicted copy).
        auto settling = deps_.outbox->removeSentThrough(std::move(sent));
        co_await std::move(settling);
    }
    // A note edited while the pass ran was left out: the cursor stays before its listed time, so
    // the next pass lists it again even when rows of a later time went up in this one.
    if (earliestChanged && m.uploadCursorCandidate) {
        const DateTime held = earliestChanged->subtract(Duration(1));
        if (held.isBefore(*m.uploadCursorCandidate)) {
            m.uploadCursorCandidate = held;
        }
    }
    if (quotaRefused) {
        m.notesQuotaExceeded = true;
        m.refusedThisPass = true;
        quota_.block(SyncQuotaKind::notes);
        if (blockedBefore) {
            quota_.markDeletesHeld();
        }
        if (earliestRefused && m.uploadCursorCandidate) {
            const DateTime held = earliestRefused->subtract(Duration(1));
            if (held.isBefore(*m.uploadCursorCandidate)) {
                m.uploadCursorCandidate = held;
            }
        }
    }
    if (!others.empty()) {
        std::string labels;
        for (std::size_t i = 0; i < others.size() && i < 3; ++i) {
            labels += (i ? ", " : "") + others[i].tableName + "/" + others[i].rowId + ":" +
                      others[i].status;
        }
        throw SyncUploadException("CAS upload rejected " + std::to_string(others.size()) +
                                  " row(s): " + labels);
    }
    if (!conflicts.empty()) {
        auto settling = settleConflicts(pass, std::move(conflicts));
        co_await std::move(settling);
    }
}

}  // namespace kestrova::cloud_sync
