// SyncImportService: applies one downloaded batch of encrypted cloud rows to the local database.
// It decrypts the batch off the main thread, imports every row inside one transaction (each row
// in its own savepoint, tables in dependency order, newest wins), and answers a SyncResult; a
// failed row is counted and remembered so the engine can hold its download cursor, and only an
// undecryptable batch or a fault outside the per-row handling fails the call. Links whose target
// had not arrived, and rows whose note had not, wait for consolidatePendingLinks after the
// download. Main thread; one pass at a time (the engine never overlaps them).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/async/task.h"
#include "core/platform/device_name.h"
#include "db/tables/device_id_source.h"
#include "features/cloud_sync/import/import_pass.h"
#include "features/cloud_sync/import/pending_links.h"
#include "features/cloud_sync/import/sync_editor_port.h"
#include "features/cloud_sync/models/sync_result.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::cloud_sync {

struct RowDecryptFailure {
    std::string tableName;
    std::string rowId;
    std::string error;
};

struct DecryptedBatch {
    std::vector<SyncRow> rows;  // in batch order
    std::vector<RowDecryptFailure> failures;
};

// Decrypts on a worker thread of its own and resumes on the main loop (the row cipher).
using RowDecryptor =
    std::function<Task<DecryptedBatch>(std::vector<EncryptedSyncRow>, std::vector<std::uint8_t>)>;

// The cloud icon's "importing notes" mark.
class SyncImportIndicator {
  public:
    virtual ~SyncImportIndicator() = default;
    virtual void setImportingThoughts(std::int64_t count) = 0;
    virtual void clearImportingThoughts() = 0;
};

struct SyncImportDependencies {
    std::shared_ptr<db::AppDatabase> database;
    RowDecryptor decrypt;
    db::DeviceIdSource deviceId;
    // The same id read inside a job on the database's worker (may be empty). With it, and an
    // editor port that lists the notes being edited, a batch's preparation (the recap tables, this
    // device's id, the batch's notes open in an editor) runs inside its import's job: between
    // two pages of a download the worker then waits for the main loop once, not twice.
    std::function<std::string(db::Session&)> deviceIdInJob;
    // The name a conflicted copy says it comes from (every device reads the copy's title).
    std::function<std::string()> deviceName = &localDeviceName;
    std::shared_ptr<SyncEditorPort> editor = std::make_shared<DatabaseSyncEditorPort>();
    std::shared_ptr<SyncImportIndicator> indicator;  // may be null
};

struct ImportRowsOptions {
    std::set<std::string> forceAcceptRowKeys;
    std::function<void(std::int64_t processed)> onProgress;  // main thread, between rows
    // Main thread, when no row of the batch could be decrypted ("WRONG_PASSWORD"): each row's
    // failure, so the caller can tell a rejected key from damaged rows without a copy of them.
    std::function<void(const std::vector<RowDecryptFailure>&)> onNoRowReadable;
};

// A batch decrypted ahead of its import (a download opens its next page while the current one is
// stored), with what the import needs of the rows' encrypted form.
struct OpenedRows {
    std::int64_t count = 0;  // encrypted rows
    std::map<std::string, std::int64_t> serverSeqByRowKey;
    std::map<std::string, DateTime> updatedByKey;
    DecryptedBatch batch;
    std::exception_ptr failure;  // the decryption's own, answered by importOpened
};

class SyncImportService {
  public:
    explicit SyncImportService(SyncImportDependencies dependencies);

    // openRows, then importOpened.
    Task<SyncResult> importRows(std::vector<EncryptedSyncRow> rows, std::vector<std::uint8_t> key,
                                ImportRowsOptions options = {});
    // Decrypts a batch; never throws. Batches may open while another one imports; imports run
    // one at a time, in the order their callers await them.
    Task<OpenedRows> openRows(std::vector<EncryptedSyncRow> rows, std::vector<std::uint8_t> key);
    Task<SyncResult> importOpened(OpenedRows rows, ImportRowsOptions options = {});

    // Retries the rows set aside for a missing note, then sets the links recorded by every pass
    // since the last call, 50 to a transaction.
    Task<PendingLinkReport> consolidatePendingLinks();

    const std::vector<PendingLink>& pendingLinks() const noexcept { return pendingLinks_; }
    // Conflicted copies the imports kept since the last call (the caller tells the user once).
    std::int64_t takeConflictCopies() noexcept { return std::exchange(conflictCopies_, 0); }
    // Conflicted copies other devices kept that the imports brought in since the last call.
    std::int64_t takeReceivedConflictCopies() noexcept {
        return std::exchange(receivedConflictCopies_, 0);
    }
    const std::set<std::string>& syncDeferredRowKeys() const noexcept { return deferredRowKeys_; }
    std::size_t waitingRowCount() const noexcept { return waitingRows_.size(); }
    const std::set<std::string>& forcedRowKeys() const noexcept { return forcedRowKeys_; }

  private:
    struct PassOutcome {
        ImportCounters counters;
        std::set<std::string> deferredKeys;
    };

    Task<SyncResult> runImport(OpenedRows rows, ImportRowsOptions options);
    // Runs one pass over decrypted rows in one transaction and keeps what it set aside.
    // `prepareInJob`, when given, completes the options inside the transaction first.
    using JobPreparation = std::function<void(db::Session&, ImportPassOptions&)>;
    Task<PassOutcome> runPass(std::vector<SyncRow> rows, ImportPassOptions options,
                              JobPreparation prepareInJob = {});
    // What a pass needs of the database besides the rows, read while the rows decrypt: the
    // recap tables made, this device's id and the notes open in an editor.
    struct Preparation {
        std::string deviceId;
        std::set<std::int64_t> editingProtectedIds;
    };
    Task<Preparation> prepare(std::vector<std::string> noteSyncIds);
    static Task<int> makeRecapTables(std::shared_ptr<db::AppDatabase> database);
    Task<std::set<std::int64_t>> editingProtectedIds(std::vector<std::string> noteSyncIds);

    SyncImportDependencies deps_;
    std::set<std::string> forcedRowKeys_;
    std::int64_t conflictCopies_ = 0;
    std::int64_t receivedConflictCopies_ = 0;
    std::vector<PendingLink> pendingLinks_;
    std::set<std::string> deferredRowKeys_;
    std::map<std::string, SyncRow> waitingRows_;  // by row key, the latest copy
};

}  // namespace kestrova::cloud_sync
