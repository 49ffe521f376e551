// One background sync pass without any interface: a host that wants the notes brought up to
// date starts the library here, the pass runs behind its gates with state of its own, the
// database is closed again, and the outcome is reported on "kestrova/sync_refresh". The desktop
// launcher never starts it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/task.h"
#include "services/encryption/encryption_password_service.h"

namespace kestrova {
class PreferencesStore;
}
namespace kestrova::db {
class AppDatabase;
}
namespace kestrova::backend {
class BackendClient;
}
namespace kestrova::services {
class SecretStore;
}

namespace kestrova::app {

inline constexpr const char* kSyncRefreshChannel = "kestrova/sync_refresh";
inline constexpr const char* kSyncRefreshFinishedMethod = "finished";

// What one pass's sync engine answered.
struct HeadlessSyncResult {
    std::string typeName;  // "SyncSuccess", "SyncConflict", "SyncError", ...
    bool isError = false;  // a conflict is not an error
};

// The services one run uses. Each run gets a fresh set that shares nothing with a running
// interface, and destroys it at the end of the run.
class HeadlessSyncRun {
  public:
    virtual ~HeadlessSyncRun() = default;
    virtual Task<void> startBackend() = 0;
    virtual bool hasSignedInUser() = 0;
    virtual Task<bool> cloudSyncEnabled() = 0;
    virtual Task<bool> hasCompletedInitialSync() = 0;
    virtual Task<std::optional<std::string>> storedEncryptionPassword() = 0;
    // One automatic pass with the password, not forced to a full sync.
    virtual Task<HeadlessSyncResult> syncOnce(std::string password) = 0;
    // Whether this run opened the database (only then is it closed).
    virtual bool databaseOpened() = 0;
    virtual Task<void> closeDatabase() = 0;
    // The sync debug log: a gate's reason ("reason"), the result's type ("resultType") or a
    // failure ("error").
    virtual void logSyncEvent(std::string_view key, std::string_view value) = 0;
};

using HeadlessSyncRunFactory = std::function<std::unique_ptr<HeadlessSyncRun>()>;

// The pass with its gates: a signed-in user ("no_user"), cloud sync on ("cloud_sync_disabled"),
// the first sync done ("initial_sync_not_completed"), a stored password
// ("password_unavailable"). True unless a gate stopped it, the pass failed or it answered an
// error. Never throws.
Task<bool> runHeadlessSyncPass(HeadlessSyncRunFactory makeRun);

// Reports "finished" with {"success": flag}; a failure to report is the caller's to swallow.
using SyncRefreshReporter = std::function<Task<void>(bool success)>;

// The entry point: runs the pass and reports its outcome. A failure of the report goes to the
// debug log; nothing escapes.
Task<void> syncRefreshMain(HeadlessSyncRunFactory makeRun, SyncRefreshReporter report);

// What a run over the sync engine uses. The database is opened only when a gate needs it (the
// first-sync flag), so a run stopped by an earlier gate never touches it.
struct HeadlessSyncServices {
    std::function<Task<void>()> startBackend;
    std::function<backend::BackendClient*()> client;  // null answer: no backend
    std::shared_ptr<services::SecretStore> secrets;
    std::function<std::shared_ptr<db::AppDatabase>()> openDatabase;
    std::shared_ptr<PreferencesStore> preferences;
    services::EncryptionPasswordOptions passwordOptions;
};

// A run with an engine of its own over these services: the gates read the account's switch from
// the secret store, the first-sync flag from the database's bookkeeping row and the stored
// encryption password; the pass is one automatic pass of the sync engine.
std::unique_ptr<HeadlessSyncRun> makeEngineHeadlessSyncRun(HeadlessSyncServices services);

// The run over the app's own backend client, desktop keyring, database file and preferences.
std::unique_ptr<HeadlessSyncRun> makeDefaultHeadlessSyncRun();

}  // namespace kestrova::app
