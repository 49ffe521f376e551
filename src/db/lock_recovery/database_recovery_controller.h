// Closing and reopening the app's database: after a burst of lock errors, for the home screen's
// reload, and for the local wipe (which also deletes the files). The app-wide holder of the
// database is reached through DatabaseSlot, so this works with whatever holds the instance.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/async/task.h"

namespace kestrova::db {

class AppDatabase;

struct DatabaseSlot {
    // The current instance, made on first read after an invalidation.
    std::function<std::shared_ptr<AppDatabase>()> read;
    // Drops the current instance; the next read makes a new one with a new connection.
    std::function<void()> invalidate;
};

struct DatabaseReopenOptions {
    bool deleteLocalStorage = false;
    // Keeps the files, renamed aside (see moveLocalDatabaseFilesAside), instead of deleting them.
    bool moveLocalStorageAside = false;
    std::chrono::milliseconds closeTimeout{3000};
};

class DatabaseRecoveryController {
  public:
    explicit DatabaseRecoveryController(DatabaseSlot slot);

    // Interrupts the current connection's running statement, closes it (waiting at most the
    // close timeout; a hang or failure is logged and the reopen goes on), deletes the local
    // files when asked (a failure ends the reopen before the instance is swapped), swaps in a
    // new instance and checks that it can take the write lock (BEGIN IMMEDIATE, then ROLLBACK).
    // Fails when the check fails, so a recovery is reported only when writes work again.
    Task<std::shared_ptr<AppDatabase>> reopen(DatabaseReopenOptions options = {});

  private:
    DatabaseSlot slot_;
};

// A database judged damaged takes no more writes until the user has chosen what to do with it,
// so the file stays as it was for a rescue; reads go on, and a refused save keeps its text the
// way a read-only file does. `held` false lets writes in again.
Task<void> holdDatabaseWrites(AppDatabase& database, bool held);

// The local wipe's file sweep: in the application-support folder and then the documents folder
// (the legacy place; skipped when it cannot be found, once when both are the same), deletes
// "kestrova_db.sqlite", its "-wal" and "-shm" files, its pre-migration copies and the copies
// an earlier recovery moved aside. A failed delete is logged and thrown, ending the sweep.
void deleteLocalDatabaseFiles();

// Deletes the copies moveLocalDatabaseFilesAside left in `folder` ("<name>.damaged-<time>"
// with their "-wal" and "-shm"), and those the start-up open kept of a write-ahead file it found
// ("<name>.kept-<time>" folders, "<name>-wal.not-applied-<time>"). A failed delete is logged and
// thrown.
void deleteMovedAsideDatabaseCopies(const std::filesystem::path& folder);

// The recovery's gentler sweep: in the application-support folder, renames
// "kestrova_db.sqlite" and its "-wal" and "-shm" files to "<name>.damaged-<UTC time>" so a fresh
// database can be made while the damaged one stays for rescue. Gives the new path of the main
// file (empty when there was none). A failed rename is logged and thrown.
std::string moveLocalDatabaseFilesAside();

}  // namespace kestrova::db
