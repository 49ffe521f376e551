// The download stage of a sync pass: each page of rows is imported as it arrives, so a pass holds
// one page (1000 rows) instead of the whole download; the cursors are held at rows that failed.
#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "core/async/started_task.h"
#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "core/platform/memory_release.h"
#include "db/app_database.h"
#include "db/query/memory_map.h"
#include "db/wal/wal_checkpointer.h"
#include "features/cloud_sync/engine/sync_pass_context.h"
#include "features/cloud_sync/services/sync_import_service.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"
#include "services/encryption/sync_row_crypto.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

constexpr std::int64_t kProgressThreshold = 25;
// A page this full means a large download (a first sync, a device long away): the lists that
// watch the notes then refresh seldom while it lands and once when the pass ends, instead of
// after every page and every later stage (each refresh is a read of the whole list on the
// database's one worker, between two pages' imports). Half the backend's page of 1000 rows: the
// page that reaches the sink may be a few rows short of it.
constexpr std::size_t kLargeDownloadPage = 500;
// The lists read themselves once, when the pass ends, however long it takes: a note lands
// before its folder and is placed in it only by the links at the end of the download, so a list
// read before then would count it at Home (the download's progress shows meanwhile).
constexpr std::chrono::milliseconds kLargeDownloadRefresh =
    db::detail::StreamQueryStore::kRefreshAtEnd;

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

// A download commits a page of notes per transaction; the log's frames are copied into the file
// by a checkpointer of its own beside the next page's import instead of by the app's connection
// after each commit (db/wal/wal_checkpointer.h). Answers the connection's own threshold (0:
// none was set or the database is not a WAL file, and nothing changed).
Task<std::int64_t> pauseAutoCheckpoint(std::shared_ptr<db::AppDatabase> database) {
    auto pausing = database->run([](db::Session& session) -> std::int64_t {
        const auto mode = session.select("PRAGMA journal_mode");
        if (mode.empty() || mode.front().read<std::string>("journal_mode") != "wal") {
            return 0;
        }
        const std::int64_t pages = session.pragmaInteger("wal_autocheckpoint");
        if (pages > 0) {
            session.execute("PRAGMA wal_autocheckpoint=0;");
        }
        return pages;
    });
    co_return co_await std::move(pausing);
}

Task<void> resumeAutoCheckpoint(std::shared_ptr<db::AppDatabase> database, std::int64_t pages) {
    if (pages <= 0) {
        co_return;
    }
    auto resuming = database->run([pages](db::Session& session) {
        session.execute("PRAGMA wal_autocheckpoint=" + std::to_string(pages) + ";");
    });
    co_await std::move(resuming);
}

}  // namespace

Task<void> finishCheckpoints(std::shared_ptr<db::AppDatabase> database,
                             std::shared_ptr<SyncOrchestrator::PassContext> pass) {
    if (std::shared_ptr<db::WalCheckpointer> checkpointer = std::exchange(pass->checkpointer, {})) {
        auto finishing = checkpointer->finish();
        co_await std::move(finishing);
    }
    if (const std::int64_t pages = std::exchange(pass->autoCheckpointToResume, 0); pages > 0) {
        try {
            auto resuming = resumeAutoCheckpoint(database, pages);
            co_await std::move(resuming);
        } catch (const std::exception& error) {
            debugLog(std::string("SYNC_UPLOAD checkpoint threshold not set back: ") + error.what());
        }
    }
}

void releaseFreedMemory() {
    // A page's rows were made and freed on the cipher's and the database's threads, whose
    // arenas keep the freed room: given back here, the next page does not stack on top of it.
    trimHeap();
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
    // The page being imported while the next one decrypts (true when it was stored).
    std::optional<StartedTask<bool>> storing;
};

struct SyncOrchestrator::OpenedPage {
    std::int64_t count = 0;
    std::optional<StartedTask<OpenedRows>> opening;
    // What the key check of a wholly unreadable page needs, taken before the rows went to the
    // cipher: the shape of each row's cipher fields (the first of a key), the earliest times.
    std::unordered_map<std::string, bool> wellFormedByKey;
    SyncSuccess unreadable;
};

// The sink of the download: the page decrypts while the one before it is imported (awaited
// here, so the gateway reads no further ahead than before); its own import goes on after the
// sink returns and is awaited by the next page or the end of the download.
Task<void> SyncOrchestrator::importDownloadedPage(std::shared_ptr<PassContext> pass,
                                                  std::shared_ptr<DownloadedPages> pages,
                                                  std::vector<EncryptedSyncRow> rows) {
    SyncPassMetrics& m = pass->metrics;
    m.accountDownloaded(rows, 0);
    if (rows.empty()) {
        co_return;
    }
    pages->total += static_cast<std::int64_t>(rows.size());
    if (!pass->listRefreshes && rows.size() >= kLargeDownloadPage) {
        pass->listRefreshes.emplace(deps_.database->holdNotificationBurst(kLargeDownloadRefresh));
    }
    if (!pass->progressStarted && pages->total >= kProgressThreshold) {
        pass->startProgressOnce();
    }
    auto page = std::make_shared<OpenedPage>();
    page->count = static_cast<std::int64_t>(rows.size());
    page->unreadable = failedPage(rows);
    page->wellFormedByKey.reserve(rows.size());
    for (const EncryptedSyncRow& row : rows) {
        page->wellFormedByKey.try_emplace(rowKey(row.tableName, row.rowId), wellFormedCipher(row));
    }
    page->opening.emplace(deps_.importer->openRows(std::move(rows), pass->key));
    if (pages->storing) {
        std::exception_ptr failure;
        try {
            auto stored = pages->storing->result();
            co_await std::move(stored);
        } catch (...) {
            failure = std::current_exception();
        }
        pages->storing.reset();
        if (failure) {
            auto settling = page->opening->settle();
            co_await std::move(settling);
            std::rethrow_exception(failure);
        }
    }
    pages->storing.emplace(storeDownloadedPage(pass, pages, page));
}

Task<bool> SyncOrchestrator::storeDownloadedPage(std::shared_ptr<PassContext> pass,
                                                 std::shared_ptr<DownloadedPages> pages,
                                                 std::shared_ptr<OpenedPage> page) {
    SyncPassMetrics& m = pass->metrics;
    std::shared_ptr<SyncIndicatorPort> indicator = deps_.indicator;
    auto opening = page->opening->result();
    OpenedRows opened = co_await std::move(opening);
    ImportRowsOptions options;
    if (pass->progressStarted) {
        indicator->showImportProgress(pages->imported, pages->total);
        options.onProgress = [indicator, before = pages->imported,
                              total = pages->total](std::int64_t done) {
            indicator->showImportProgress(before + done, total);
        };
    }
    bool keyRejected = false;
    options.onNoRowReadable = [&page,
                               &keyRejected](const std::vector<RowDecryptFailure>& failures) {
        keyRejected = std::any_of(failures.begin(), failures.end(), [&](const auto& failure) {
            const auto row = page->wellFormedByKey.find(rowKey(failure.tableName, failure.rowId));
            return row != page->wellFormedByKey.end() && row->second &&
                   failure.error == services::AuthenticationError().what();
        });
    };
    deps_.watcher->pause();
    SyncResult imported;
    try {
        auto importing = deps_.importer->importOpened(std::move(opened), options);
        imported = co_await std::move(importing);
    } catch (...) {
        deps_.watcher->resume();
        throw;
    }
    deps_.watcher->resume();
    if (pass->checkpointer) {
        pass->checkpointer->request();  // this page's frames, beside the next page's import
    }
    pages->imported += page->count;
    // Writing a page reads little through the map: only the heap is given back here, on the
    // pool: on the main loop it took 5-10 ms of each page's turn, while the next page waited.
    WorkerPool::shared().post([] { releaseFreedMemory(); });
    if (const auto* error = std::get_if<SyncError>(&imported)) {
        if (error->message != "WRONG_PASSWORD") {
            throw SyncImportException("Failed to import downloaded rows: " + error->message);
        }
        pages->keyRejected = pages->keyRejected || keyRejected;
        m.accountFailedRows(page->unreadable);
        co_return true;
    }
    pages->anyReadable = true;
    if (const auto* success = std::get_if<SyncSuccess>(&imported)) {
        m.accountFailedRows(*success);
    }
    co_return true;
}

Task<std::optional<SyncResult>> SyncOrchestrator::downloadAndImport(
    std::shared_ptr<PassContext> pass) {
    auto pages = std::make_shared<DownloadedPages>();
    auto pausing = pauseAutoCheckpoint(deps_.database);
    const std::int64_t autoCheckpoint = co_await std::move(pausing);
    const std::string path = deps_.database->openedPath();
    bool checkpointing = false;
    if (autoCheckpoint > 0 && !path.empty() && path != ":memory:" && !pass->checkpointer) {
        pass->checkpointer = std::make_shared<db::WalCheckpointer>(path);
        checkpointing = true;
    }
    std::optional<SyncResult> outcome;
    std::exception_ptr failure;
    try {
        auto downloading = downloadPages(pass, pages);
        outcome = co_await std::move(downloading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (checkpointing) {
        // The links' frames go beside the later stages too; the connection's own checkpoint
        // comes back when the checkpointer has finished (finishCheckpoints, as the pass ends):
        // resumed here, the stage after the links stopped to copy them into the file itself.
        pass->checkpointer->request();
        pass->autoCheckpointToResume = autoCheckpoint;
    } else {
        // Failed or not. While the checkpointer copies the last page, a checkpoint of the
        // connection's own finds it busy and leaves the frames to it.
        auto resuming = resumeAutoCheckpoint(deps_.database, autoCheckpoint);
        co_await std::move(resuming);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return outcome;
}

// A download from the beginning (a first sync, a forced full one) stores the folders before the
// notes, as one batch of the whole download would: the backend's order may bring the folders
// after their notes (a library uploaded notes first), and a download stored page by page then
// wrote every note of the pages before at Home and rewrote it, its whole text, into its folder
// at the end (for 10k notes in 200 folders that was about a tenth of the pass). The folders come
// again in their page of the download, which counts them, holds the cursors at any that fail and
// takes them as any row (an unchanged folder is written again as it is); so this fetch only
// places, and whatever keeps it from that (a failed request, rows that do not open) leaves the
// download to do what it did before. Answers true when it ends (as a page's store does), so the
// download can await it as the job before its first page.
Task<bool> SyncOrchestrator::importFoldersFirst(std::shared_ptr<PassContext> pass) {
    backend::DownloadRowsResult fetched;
    try {
        auto fetching = deps_.gateway->downloadTableRows({"rivers"});
        fetched = co_await std::move(fetching);
    } catch (const SessionExpiredException&) {
        throw;  // the pass signs in again and starts over
    } catch (const std::exception& error) {
        debugLog(std::string("SYNC_DOWNLOAD folders not fetched first: ") + error.what());
        co_return true;
    }
    pass->metrics.readRequests += fetched.readRequests;
    pass->metrics.egressBytes += backend::wireSize(fetched.rows);
    if (fetched.rows.empty()) {
        co_return true;
    }
    // The lists read the folders with their notes, once the pass ends, as for a large download.
    if (!pass->listRefreshes) {
        pass->listRefreshes.emplace(deps_.database->holdNotificationBurst(kLargeDownloadRefresh));
    }
    deps_.watcher->pause();
    try {
        auto importing = deps_.importer->importRows(std::move(fetched.rows), pass->key);
        const SyncResult imported = co_await std::move(importing);
        if (const auto* error = std::get_if<SyncError>(&imported)) {
            debugLog("SYNC_DOWNLOAD folders not stored first: " + error->message);
        }
    } catch (...) {
        deps_.watcher->resume();
        throw;
    }
    deps_.watcher->resume();
    co_return true;
}

Task<std::optional<SyncResult>> SyncOrchestrator::downloadPages(
    std::shared_ptr<PassContext> pass, std::shared_ptr<DownloadedPages> pages) {
    SyncPassMetrics& m = pass->metrics;
    if (!pass->downloadTimeCursor && !pass->downloadSeqCursor) {
        // The folders are fetched and stored while the first page of notes is asked for and
        // decrypted: the sink awaits the job before a page's own (here, the folders') before
        // it stores the page, so every note still finds its folder at its insert. Awaited one
        // after the other, the first page's request waited for the folders' answer and their
        // import, a tenth of a second or more of a first download's start.
        pages->storing.emplace(importFoldersFirst(pass));
    }
    std::shared_ptr<SyncIndicatorPort> indicator = deps_.indicator;
    auto progress = [pass, indicator](std::int64_t total) {
        if (!pass->progressStarted && total >= kProgressThreshold) {
            pass->startProgressOnce();
        }
        if (pass->progressStarted) {
            indicator->showDownloadProgress(total);
        }
    };
    auto sink = [this, pass, pages](std::vector<EncryptedSyncRow> rows) {
        return importDownloadedPage(pass, pages, std::move(rows));
    };
    backend::DownloadRowsResult download;
    std::exception_ptr failure;
    try {
        auto downloading = deps_.gateway->downloadChangedRows(progress, pass->downloadTimeCursor,
                                                              pass->downloadSeqCursor, sink);
        download = co_await std::move(downloading);
    } catch (...) {
        failure = std::current_exception();
    }
    // The last page's import (or the one in flight when the download failed) ends here.
    if (pages->storing) {
        StartedTask<bool> storing = std::move(*pages->storing);
        pages->storing.reset();
        if (failure) {
            auto settling = storing.settle();
            co_await std::move(settling);
        } else {
            auto stored = storing.result();
            co_await std::move(stored);
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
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
