// LogoutService: signing out removes everything of the account from this device, step by step
// (each runs even when an earlier one failed): the session, every local table, the
// pre-migration copy, the media folders, note archives left in the temporary folders, the
// encryption secrets, every other secret and every preference. The summary and texts of the
// confirmation dialog live here too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/prefs/preferences_store.h"
#include "features/cloud_sync/engine/local_data_owner.h"

namespace kestrova::db {
class AppDatabase;
class Session;
}  // namespace kestrova::db
namespace kestrova::services {
class SecretStore;
class EncryptionPasswordService;
}  // namespace kestrova::services

namespace kestrova::cloud_account {

class AccountBackend;

// The failed steps, one "<step> failed: <error>" a line.
class LogoutException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct LogoutDependencies {
    std::function<std::shared_ptr<db::AppDatabase>()> database;
    std::shared_ptr<AccountBackend> backend;
    std::shared_ptr<services::EncryptionPasswordService> passwords;
    std::shared_ptr<services::SecretStore> secrets;
    std::function<PreferencesStore*()> preferences;
    std::filesystem::path applicationSupport;
    // The folders where note archives may be left: the temporary folder and the share staging.
    std::vector<std::filesystem::path> exportFolders;
    // Closes the database, deletes its files and opens a fresh one: the way out for a database
    // too damaged to empty.
    std::function<Task<void>()> replaceDatabaseFiles;
};

class LogoutService {
  public:
    explicit LogoutService(LogoutDependencies dependencies) : deps_(std::move(dependencies)) {}

    // Throws LogoutException after all steps ran when any failed.
    Task<void> signOut();

    // The tables the sign-out empties and checks: every local table, the turn checkpoint
    // tables included (they hold the account's chats' evidence).
    static std::vector<std::string> tablesToClear();
    // Deletes every row of `tables` and checks they are empty; throws the first failure.
    static void deleteAllRows(db::Session& session, const std::vector<std::string>& tables,
                              bool bestEffort);

  private:
    Task<void> clearDatabase();
    // VACUUM, then a truncating checkpoint of the log (retried while a reader holds it).
    static Task<void> compactAndCheckpoint(std::shared_ptr<db::AppDatabase> database);

    LogoutDependencies deps_;
};

bool isCorruptDatabaseError(const std::string& message);

// Deletes the note archives ("kestrova-notes-*.zip") directly inside each folder.
void deleteExportLeftovers(const std::vector<std::filesystem::path>& folders);

// How many notes, folders, chats, messages, files and themes hold changes the cloud has not
// received: queued for upload, or written on this device after its last recorded upload.
// Throws when the database cannot be read.
Task<std::int64_t> countUnsyncedChanges(db::AppDatabase& database);

struct SignOutSummary {
    std::optional<bool> hasCompletedInitialSync;
    std::optional<std::int64_t> pendingChanges;
    std::optional<cloud_sync::LocalDataOwner> otherOwner;
};

std::string signOutExplanation(const SignOutSummary& summary);
std::optional<std::string> unsyncedChangesWarning(const SignOutSummary& summary);

}  // namespace kestrova::cloud_account
