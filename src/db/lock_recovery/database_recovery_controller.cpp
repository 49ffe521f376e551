#include "db/lock_recovery/database_recovery_controller.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/timer.h"
#include "core/log/debug_log.h"
#include "core/platform/app_directories.h"
#include "core/time/date_time.h"
#include "db/app_database.h"
#include "db/legacy_database_move.h"
#include "db/migration/pre_migration_copy.h"
#include "db/query/session.h"

namespace kestrova::db {
namespace {

namespace fs = std::filesystem;

// Completes `done` with true once the close ended, unless the timer completed it first.
Task<void> closeAndSignal(std::shared_ptr<AppDatabase> database, Completer<bool> done) {
    std::exception_ptr failure;
    try {
        Task<void> closing = database->close();
        co_await std::move(closing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!done.isCompleted()) {
        if (failure) {
            done.completeError(failure);
        } else {
            done.complete(true);
        }
    }
}

// True when the close ended in time; false after the time-out. Close failures are rethrown.
Task<bool> closeWithin(std::shared_ptr<AppDatabase> database, std::chrono::milliseconds limit) {
    Completer<bool> done;
    Timer timeout = Timer::oneShot(limit, [done]() mutable {
        if (!done.isCompleted()) {
            done.complete(false);
        }
    });
    spawn(closeAndSignal(std::move(database), done), "database close");
    Task<bool> waiting = done.future();
    co_return co_await std::move(waiting);
}

// Removes one file of the wiped data, saying so in the debug log; a failure is logged and thrown.
void removeLogged(const fs::path& file) {
    try {
        fs::remove(file);
        debugLog("\U0001F5D1\uFE0F Deleted " + file.string(), "DB_WIPE");
    } catch (...) {
        debugLog("Failed to delete " + file.string() + ": ", "DB_WIPE", std::current_exception());
        throw;
    }
}

}  // namespace

DatabaseRecoveryController::DatabaseRecoveryController(DatabaseSlot slot)
    : slot_(std::move(slot)) {}

Task<std::shared_ptr<AppDatabase>> DatabaseRecoveryController::reopen(
    DatabaseReopenOptions options) {
    std::shared_ptr<AppDatabase> current = slot_.read();
    try {
        // Closing waits for the queued jobs, so the stuck one must give up first.
        current->interruptRunningStatement();
        Task<bool> closing = closeWithin(current, options.closeTimeout);
        if (!co_await std::move(closing)) {
            debugLog(
                "Timed out or failed while closing database for recovery: ", "DB_RECOVERY",
                "close took longer than " + std::to_string(options.closeTimeout.count()) + " ms");
        }
    } catch (...) {
        debugLog("Timed out or failed while closing database for recovery: ", "DB_RECOVERY",
                 std::current_exception());
    }
    current.reset();
    if (options.moveLocalStorageAside) {
        moveLocalDatabaseFilesAside();
    } else if (options.deleteLocalStorage) {
        deleteLocalDatabaseFiles();
    }
    slot_.invalidate();
    std::shared_ptr<AppDatabase> fresh = slot_.read();
    Task<void> check = fresh->run([](Session& s) {
        s.execute("BEGIN IMMEDIATE");
        s.execute("ROLLBACK");
    });
    co_await std::move(check);
    co_return fresh;
}

Task<void> holdDatabaseWrites(AppDatabase& database, bool held) {
    // On the connection itself: every writer of the app goes through it, in arrival order, so
    // no write queued after this reaches the file.
    return database.customStatement(held ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0");
}

void deleteLocalDatabaseFiles() {
    std::vector<fs::path> folders{applicationSupportDirectory()};
    try {
        const fs::path documents = documentsDirectory();
        std::error_code ec;
        if (!fs::equivalent(documents, folders.front(), ec) && documents != folders.front()) {
            folders.push_back(documents);
        }
    } catch (...) {
        debugLog("No legacy directory to sweep: ", "DB_WIPE", std::current_exception());
    }
    for (const fs::path& folder : folders) {
        const fs::path base = folder / kDatabaseFileName;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const fs::path file = base.string() + suffix;
            if (fs::exists(file)) {
                removeLogged(file);
            }
        }
        deletePreMigrationCopies(base.string());
        deleteMovedAsideDatabaseCopies(folder);
    }
}

void deleteMovedAsideDatabaseCopies(const fs::path& folder) {
    // What the recovery moved aside, and what a start kept of a write-ahead file it found (the
    // copy folders and the files not applied): all of them hold notes.
    const std::string name = kDatabaseFileName;
    const std::vector<std::string> prefixes{name + ".damaged-", name + ".kept-",
                                            name + "-wal.not-applied-"};
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return;
    }
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string entryName = entry.path().filename().string();
        for (const std::string& prefix : prefixes) {
            if (entryName.starts_with(prefix)) {
                copies.push_back(entry.path());
                break;
            }
        }
    }
    for (const fs::path& path : copies) {
        if (fs::is_directory(fs::symlink_status(path, ec))) {
            try {
                fs::remove_all(path);
                debugLog("\U0001F5D1\uFE0F Deleted " + path.string(), "DB_WIPE");
            } catch (...) {
                debugLog("Failed to delete " + path.string() + ": ", "DB_WIPE",
                         std::current_exception());
                throw;
            }
        } else {
            removeLogged(path);
        }
    }
}

std::string moveLocalDatabaseFilesAside() {
    const fs::path base = applicationSupportDirectory() / kDatabaseFileName;
    const std::string stamp = DateTime::nowUtc().toIso8601String();
    std::string mainAside;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path file = base.string() + suffix;
        // The suffix stays last so the three files still read as one database.
        const fs::path aside = base.string() + ".damaged-" + stamp + suffix;
        try {
            if (fs::exists(file)) {
                fs::rename(file, aside);
                debugLog("Moved aside " + file.string() + " to " + aside.string(), "DB_RECOVERY");
                if (*suffix == '\0') {
                    mainAside = aside.string();
                }
            }
        } catch (...) {
            debugLog("Failed to move aside " + file.string() + ": ", "DB_RECOVERY",
                     std::current_exception());
            throw;
        }
    }
    return mainAside;
}

}  // namespace kestrova::db
