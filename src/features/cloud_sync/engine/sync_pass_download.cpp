// The download stage of a sync pass: each page of rows is imported as it arrives, so a pass holds
// one page (1000 rows) instead of the whole download; the cursors are held at rows that failed.
#include <malloc.h>

#include <algorithm>

#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "db/query/memory_map.h"
#include "features/cloud_sync/engine/sync_pass_context.h"
#include "features/cloud_sync/services/sync_import_service.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"
#include "services/encryption/sync_row_crypto.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

constexpr std::int64_t kProgressThreshold = 25;

// A row whose cipher fields have the sizes the cipher writes: only such a row failing its
// authentication check says something about the key.
bool wellFormedCipher(const EncryptedSyncRow& row) {
    // base64 of 12 and 16 bytes.
    return row.nonce.size() == 16 && row.authTag.size() == 24 && !row.encryptedData.empty();
}

// A page none of whose rows could be decrypted, counted as failed rows so the cursors stay
// before them.
SyncSuccess failedPage(const std::vector<EncryptedSyncRow>& rows) {
    SyncSuccess failed;
    failed.failedRows = static_cast<std::int64_t>(rows.size());
    for (const auto& row : rows) {
        if (!failed.earliestFailedUpdatedAt ||
            row.updatedAt.isBefore(*failed.earliestFailedUpdatedAt)) {
            failed.earliestFailedUpdatedAt = row.updatedAt.toUtc();
        }
        if (row.serverSeq) {
            failed.earliestFailedServerSeq =
                std::min(failed.earliestFailedServerSeq.value_or(*row.serverSeq), *row.serverSeq);
        }
    }
    return failed;
}

}  // namespace

void releaseFreedMemory() {
    // A page's rows were made and freed on the cipher's and the database's threads, whose
    // arenas keep the freed room: given back here, the next page does not stack on top of it.
    malloc_trim(0);
}

Task<std::int64_t> pauseMemoryMap(std::shared_ptr<db::AppDatabase> database) {
    auto pausing = database->run([](db::Session& session) { return db::pauseMemoryMap(session); });
    co_return co_await std::move(pausing);
}

Task<void> resumeMemoryMap(std::shared_ptr<db::AppDatabase> database, std::int64_t size) {
    if (size <= 0) {
        co_return;
    }
    auto resuming =
        database->run([size](db::Session& session) { db::resumeMemoryMap(session, size); });
    co_await std::move(resuming);
}

struct SyncOrchestrator::DownloadedPages {
    std::int64_t total = 0;
    std::int64_t imported = 0;
    // Some page had a row that decrypted: the download as a whole was readable.
    bool anyReadable = false;
    // Some wholly unreadable page had a well-formed row the key failed to authenticate.
    bool keyRejected = false;
};

Task<void> SyncOrchestrator::importDownloadedPage(std::shared_ptr<PassContext> pass,
                                                  std::shared_ptr<DownloadedPages> pages,
                                                  std::vector<EncryptedSyncRow> rows) {
    SyncPassMetrics& m = pass->metrics;
    m.accountDownloaded(rows, 0);
    if (rows.empty()) {
        co_return;
    }
    std::shared_ptr<SyncIndicatorPort> indicator = deps_.indicator;
    const auto count = static_cast<std::int64_t>(rows.size());
    pages->total += count;
    if (!pass->progressStarted && pages->total >= kProgressThreshold) {
        pass->startProgressOnce();
    }
    ImportRowsOptions options;
    if (pass->progressStarted) {
        indicator->showImportProgress(pages->imported, pages->total);
        options.onProgress = [indicator, before = pages->imported,
                              total = pages->total](std::int64_t done) {
            indicator->showImportProgress(before + done, total);
        };
    }
    // Kept for the key check a wholly unreadable page needs; one page, not the download.
    std::vector<EncryptedSyncRow> sent = rows;
    deps_.watcher->pause();
    SyncResult imported;
    try {
        auto importing = deps_.importer->importRows(std::move(rows), pass->key, options);
        imported = co_await std::move(importing);
    } catch (...) {
        deps_.watcher->resume();
        throw;
    }
    deps_.watcher->resume();
    pages->imported += count;
    // Writing a page reads little through the map: only the heap is given back here.
    releaseFreedMemory();
    if (const auto* error = std::get_if<SyncError>(&imported)) {
        if (error->message != "WRONG_PASSWORD") {
            throw SyncImportException("Failed to import downloaded rows: " + error->message);
        }
        auto checking = services::decryptSyncRowsInWorker(sent, pass->key);
        const auto check = co_await std::move(checking);
        pages->keyRejected =
            pages->keyRejected ||
            std::any_of(check.failures.begin(), check.failures.end(), [&](const auto& failure) {
                const auto row = std::find_if(sent.begin(), sent.end(), [&](const auto& r) {
                    return r.tableName == failure.tableName && r.rowId == failure.rowId;
                });
                return row != sent.end() && wellFormedCipher(*row) &&
                       failure.error == services::AuthenticationError().what();
            });
        m.accountFailedRows(failedPage(sent));
        co_return;
    }
    pages->anyReadable = true;
    if (const auto* success = std::get_if<SyncSuccess>(&imported)) {
        m.accountFailedRows(*success);
    }
}

Task<std::optional<SyncResult>> SyncOrchestrator::downloadAndImport(
    std::shared_ptr<PassContext> pass) {
    SyncPassMetrics& m = pass->metrics;
    std::shared_ptr<SyncIndicatorPort> indicator = deps_.indicator;
    auto progress = [pass, indicator](std::int64_t total) {
        if (!pass->progressStarted && total >= kProgressThreshold) {
            pass->startProgressOnce();
        }
        if (pass->progressStarted) {
            indicator->showDownloadProgress(total);
        }
    };
    auto pages = std::make_shared<DownloadedPages>();
    auto sink = [this, pass, pages](std::vector<EncryptedSyncRow> rows) {
        return importDownloadedPage(pass, pages, std::move(rows));
    };
    auto downloading = deps_.gateway->downloadChangedRows(progress, pass->downloadTimeCursor,
                                                          pass->downloadSeqCursor, sink);
    backend::DownloadRowsResult download = co_await std::move(downloading);
    m.readRequests += download.readRequests;
    if (pages->total == 0) {
        co_return std::nullopt;
    }
    if (pages->anyReadable) {
        try {
            auto remembering = deps_.passwords->rememberKeyOpenedRows(pass->key);
            co_await std::move(remembering);
        } catch (const std::exception& error) {
            debugLog(std::string("SYNC_UPLOAD opened key not remembered: ") + error.what());
        }
    } else {
        // Only an authentication failure of a well-formed row says the key is wrong; a download
        // of damaged rows must not cost the user a correct password.
        if (!pages->keyRejected) {
            throw SyncImportException(
                "Failed to import downloaded rows: no downloaded row could be read");
        }
        // Nor must rows sealed with another key (another device's password) cost a key that
        // has opened rows of this account before: they stay unread, the cursors held at them.
        auto checking = deps_.passwords->keyHasOpenedRows(pass->key);
        if (!co_await std::move(checking)) {
            auto handling = wrongPassword(pass);
            co_return co_await std::move(handling);
        }
    }
    m.foreignKeyRows = m.foreignKeyRows || pages->keyRejected;
    parkRepeatedFailure(m);
    auto consolidating = deps_.importer->consolidatePendingLinks();
    co_await std::move(consolidating);
    if (pass->progressStarted) {
        indicator->showImportProgress(pages->total, pages->total);
    }
    co_return std::nullopt;
}

}  // namespace kestrova::cloud_sync
