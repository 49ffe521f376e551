#include "app/startup/headless_sync.h"

#include <exception>
#include <utility>

#include "core/log/debug_log.h"
#include "services/backend/supabase_startup.h"

namespace kestrova::app {

namespace {

constexpr const char* kSyncLogTag = "SYNC_REFRESH";

Task<bool> passBehindGates(HeadlessSyncRun& run) {
    {
        auto started = run.startBackend();
        co_await std::move(started);
    }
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
    if (!password) {
        run.logSyncEvent("reason", "password_unavailable");
        co_return false;
    }
    auto pass = run.syncOnce(std::move(*password));
    const HeadlessSyncResult result = co_await std::move(pass);
    run.logSyncEvent("resultType", result.typeName);
    co_return !result.isError;
}

// The default run: no sync engine in this build yet.
class BackendOnlySyncRun final : public HeadlessSyncRun {
  public:
    Task<void> startBackend() override { return backend::ensureSupabaseInitialized(); }
    bool hasSignedInUser() override {
        backend::BackendClient* client = backend::supabaseClientOrNull();
        return client != nullptr && client->auth().currentSession().has_value();
    }
    Task<bool> cloudSyncEnabled() override { co_return false; }
    Task<bool> hasCompletedInitialSync() override { co_return false; }
    Task<std::optional<std::string>> storedEncryptionPassword() override { co_return std::nullopt; }
    Task<HeadlessSyncResult> syncOnce(std::string) override {
        co_return HeadlessSyncResult{.typeName = "SyncError", .isError = true};
    }
    bool databaseOpened() override { return false; }
    Task<void> closeDatabase() override { co_return; }
    void logSyncEvent(std::string_view key, std::string_view value) override {
        debugLog(std::string(key) + ": " + std::string(value), kSyncLogTag);
    }
};

}  // namespace

Task<bool> runHeadlessSyncPass(HeadlessSyncRunFactory makeRun) {
    std::unique_ptr<HeadlessSyncRun> run;
    bool outcome = false;
    try {
        run = makeRun();
        auto pass = passBehindGates(*run);
        outcome = co_await std::move(pass);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (run) {
            run->logSyncEvent("error", describeError(error));
        } else {
            debugLog("Background sync could not start", kSyncLogTag, error);
        }
        outcome = false;
    }
    if (run && run->databaseOpened()) {
        try {
            auto closing = run->closeDatabase();
            co_await std::move(closing);
        } catch (...) {
            // The process ends soon after; a failed close changes nothing for the report.
        }
    }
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
    try {
        auto reported = report(success);
        co_await std::move(reported);
    } catch (...) {
        debugLog("Background sync result not delivered", kSyncLogTag, std::current_exception());
    }
}

std::unique_ptr<HeadlessSyncRun> makeDefaultHeadlessSyncRun() {
    return std::make_unique<BackendOnlySyncRun>();
}

}  // namespace kestrova::app
