/*
 * Runs one sync pass with no interface and answers whether it succeeded. syncRefreshMain calls
 * runHeadlessSyncPass, which makes a run, takes it through passBehindGates and closes the database
 * if the run opened it; the flag then goes to the reporter. EngineSyncRun answers the gates from
 * one set of services and puts off opening the database and building the engine until something
 * asks for them, so the order of the gates decides how much a stopped run touches.
 */
#include "app/startup/headless_sync.h"

#include <exception>
#include <utility>

#include "core/log/debug_log.h"
#include "core/prefs/preferences_provider.h"
#include "db/app_database.h"
#include "db/startup/startup_open.h"
#include "features/cloud_sync/account/initial_sync_flag.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/thought_editor/media/media_types.h"
#include "services/backend/backend_client.h"
#include "services/backend/supabase_startup.h"
#include "services/secure_storage/libsecret_store.h"
#include "services/secure_storage/secure_storage_service.h"

namespace kestrova::app {

namespace {

constexpr const char* kSyncLogTag = "SYNC_REFRESH";

// The gates go from cheap to costly: the session and the secret store need no database, the
// first-sync flag opens it, and the password builds the engine. Nothing is caught here, since
// runHeadlessSyncPass turns a failure into false. The run is held by reference and must outlive
// this coroutine.
Task<bool> passBehindGates(HeadlessSyncRun& run) {
    {
        auto started = run.startBackend();
        co_await std::move(started);
    }
    // Asked only once startBackend has finished, because the session is read from the backend's
    // client.
    if (!run.hasSignedInUser()) {
        run.logSyncEvent("reason", "no_user");
        co_return false;
    }
    {
        auto enabled = run.cloudSyncEnabled();
        if (!co_await std::move(enabled)) {
            run.logSyncEvent("reason", "cloud_sync_disabled");
            co_return false;
        }
    }
    {
        // The first gate that needs the database; once it has been opened here, the caller has to
        // close it, even when this gate stops the run.
        auto completed = run.hasCompletedInitialSync();
        if (!co_await std::move(completed)) {
            run.logSyncEvent("reason", "initial_sync_not_completed");
            co_return false;
        }
    }
    std::optional<std::string> password;
    {
        auto stored = run.storedEncryptionPassword();
        password = co_await std::move(stored);
    }
    // Only a missing password stops the run; an empty string would still be passed on to the
    // engine.
    if (!password) {
        run.logSyncEvent("reason", "password_unavailable");
        co_return false;
    }
    // Moves the password into the pass, so the local must not be read after this.
    auto pass = run.syncOnce(std::move(*password));
    const HeadlessSyncResult result = co_await std::move(pass);
    run.logSyncEvent("resultType", result.typeName);
    // A conflict counts as success here: "SyncConflict" carries isError false, so the pass answers
    // true.
    co_return !result.isError;
}

// One run's engine, made on first use over the run's database and thrown away with the run.
class EngineSyncRun final : public HeadlessSyncRun {
  public:
    explicit EngineSyncRun(HeadlessSyncServices services) : services_(std::move(services)) {}
    // The engine goes while services_ and database_ still exist, because its database input calls
    // back into this run.
    ~EngineSyncRun() override { engine_.reset(); }

    Task<void> startBackend() override {
        if (services_.startBackend) {
            auto starting = services_.startBackend();
            co_await std::move(starting);
        }
    }
    bool hasSignedInUser() override {
        // A missing client function and a null client both read as "no user", so a run without a
        // backend stops quietly at that gate.
        backend::BackendClient* client = services_.client ? services_.client() : nullptr;
        return client != nullptr && client->auth().currentSession().has_value();
    }
    Task<bool> cloudSyncEnabled() override {
        // The account's rule: never written, or exactly "true", is on.
        services::SecureStorageService storage(services_.secrets);
        // `storage` lives in this coroutine's frame and so lasts until the awaited read is done.
        auto reading = storage.isCloudSyncEnabled();
        co_return co_await std::move(reading);
    }
    Task<bool> hasCompletedInitialSync() override {
        auto reading = cloud_account::readInitialSyncCompleted(database());
        co_return co_await std::move(reading);
    }
    Task<std::optional<std::string>> storedEncryptionPassword() override {
        // Builds the engine on first use; syncOnce then works with the same one.
        auto reading = engine().getPassword();
        co_return co_await std::move(reading);
    }
    Task<HeadlessSyncResult> syncOnce(std::string password) override {
        auto passing = engine().sync(std::move(password), cloud_sync::SyncActivitySource::auto_);
        const cloud_sync::SyncResult result = co_await std::move(passing);
        // HeadlessSyncResult has no room for the message, so it is logged here. A failed pass
        // therefore leaves two entries: "error" with the message, then "resultType" with
        // "SyncError".
        if (std::holds_alternative<cloud_sync::SyncError>(result)) {
            const auto& error = std::get<cloud_sync::SyncError>(result);
            logSyncEvent("error", error.message);
            co_return HeadlessSyncResult{.typeName = "SyncError", .isError = true};
        }
        co_return HeadlessSyncResult{
            .typeName = std::holds_alternative<cloud_sync::SyncConflict>(result) ? "SyncConflict"
                                                                                 : "SyncSuccess",
            .isError = false};
    }
    bool databaseOpened() override { return database_ != nullptr; }
    Task<void> closeDatabase() override {
        // The engine is let go before its database closes. database_ is emptied before the wait,
        // so a second call does nothing and databaseOpened() turns false even when closing fails.
        engine_.reset();
        if (std::shared_ptr<db::AppDatabase> database = std::exchange(database_, {})) {
            auto closing = database->close();
            co_await std::move(closing);
        }
    }
    void logSyncEvent(std::string_view key, std::string_view value) override {
        debugLog(std::string(key) + ": " + std::string(value), kSyncLogTag);
    }

  private:
    // Opens the database once and shares it between the first-sync gate and the engine. If opening
    // throws, database_ stays empty and there is nothing to close.
    std::shared_ptr<db::AppDatabase> database() {
        if (!database_) {
            database_ = services_.openDatabase();
        }
        return database_;
    }
    cloud_sync::AppSyncEngine& engine() {
        if (!engine_) {
            cloud_sync::AppSyncEngineInputs inputs;
            // Captures this run, so the engine must not outlive it; the database is opened only
            // when the engine asks.
            inputs.database = [this] { return database(); };
            inputs.client = services_.client;
            inputs.secrets = services_.secrets;
            inputs.preferences = services_.preferences;
            inputs.passwordOptions = services_.passwordOptions;
            inputs.extensionForMime = [](const std::optional<std::string>& mimeType) {
                return media::fileExtensionForMimeType(mimeType);
            };
            engine_ = std::make_unique<cloud_sync::AppSyncEngine>(std::move(inputs));
        }
        return *engine_;
    }

    HeadlessSyncServices services_;
    std::shared_ptr<db::AppDatabase> database_;
    std::unique_ptr<cloud_sync::AppSyncEngine> engine_;
};

}  // namespace

// The run is kept outside the try block so that it can still be closed after a failure.
Task<bool> runHeadlessSyncPass(HeadlessSyncRunFactory makeRun) {
    std::unique_ptr<HeadlessSyncRun> run;
    bool outcome = false;
    try {
        run = makeRun();
        auto pass = passBehindGates(*run);
        outcome = co_await std::move(pass);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Without a run, makeRun itself failed, and the entry has to go straight to the debug log.
        if (run) {
            run->logSyncEvent("error", describeError(error));
        } else {
            debugLog("Background sync could not start", kSyncLogTag, error);
        }
        outcome = false;
    }
    // Closing comes after the handler because C++ allows no co_await inside a catch block. This
    // one place serves a finished pass, a stopped gate and a failure alike.
    if (run && run->databaseOpened()) {
        try {
            auto closing = run->closeDatabase();
            co_await std::move(closing);
        } catch (...) {
            // The process ends soon after; a failed close changes nothing for the report.
        }
    }
    // Destroys the run before answering, so its engine is gone by the time the outcome is
    // reported.
    run.reset();
    co_return outcome;
}

Task<void> syncRefreshMain(HeadlessSyncRunFactory makeRun, SyncRefreshReporter report) {
    bool success = false;
    try {
        auto pass = runHeadlessSyncPass(std::move(makeRun));
        success = co_await std::move(pass);
    } catch (...) {
        debugLog("Background sync failed", kSyncLogTag, std::current_exception());
        success = false;
    }
    // Reached whatever the pass did, so the host hears false for a stopped gate or a failure
    // instead of waiting for an answer.
    try {
        auto reported = report(success);
        co_await std::move(reported);
    } catch (...) {
        debugLog("Background sync result not delivered", kSyncLogTag, std::current_exception());
    }
}

std::unique_ptr<HeadlessSyncRun> makeEngineHeadlessSyncRun(HeadlessSyncServices services) {
    return std::make_unique<EngineSyncRun>(std::move(services));
}

std::unique_ptr<HeadlessSyncRun> makeDefaultHeadlessSyncRun() {
    HeadlessSyncServices services;
    // The functions put work off until a gate asks for it, while the secret store and the
    // preferences are made right here. If either throws, runHeadlessSyncPass sees a factory that
    // failed.
    services.startBackend = [] { return backend::ensureSupabaseInitialized(); };
    services.client = [] { return backend::supabaseClientOrNull(); };
    services.secrets = std::make_shared<services::LibsecretStore>();
    services.openDatabase = [] {
        return std::shared_ptr<db::AppDatabase>(db::openDefaultAppDatabase());
    };
    services.preferences = openPreferencesStore();
    return makeEngineHeadlessSyncRun(std::move(services));
}

}  // namespace kestrova::app
