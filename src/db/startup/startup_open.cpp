/*
 * Opens the database once on a short-lived instance so that a pending upgrade runs there, sorts
 * the failures and cleans up afterwards. Building an instance only installs callbacks; the first
 * statement sets off the file check and then creation or upgrade, and the upgrade asks for a copy
 * before it runs any step. If that statement works, the copy is released while the database is
 * still open, because its path is asked from the database. Closing follows on either outcome.
 */
#include "db/startup/startup_open.h"

#include <chrono>
#include <fstream>

#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/query/session.h"

namespace kestrova::db {
namespace {

namespace fs = std::filesystem;

// Files older than this lose data in the upgrade (old settings rows, notes without a body, the
// commitments table): their copy is kept through one more successful start.
constexpr int kFirstVersionWithoutDataLoss = 27;

// The device id is made once per database and never changes: frames that read another one are
// another database's.
constexpr const char* kDeviceIdentitySql =
    "SELECT device_id FROM sync_metadata ORDER BY id LIMIT 1";

void markCopyToSurviveNextStart(const std::string& copyPath) noexcept {
    // Only the existence of this file is checked later, not its text. A write that fails here is
    // logged and the finished migration stands.
    std::ofstream marker(preMigrationRetainMarkerFor(copyPath), std::ios::trunc);
    marker << "1\n";
    if (!marker) {
        debugLog("Could not mark the pre-migration copy to be kept: " + copyPath, "DB_COPY");
    }
}

// A marked copy takes two calls to go: the first finds the marker, removes it and keeps the copy,
// and the second finds no marker and takes the early branch.
void releaseCopies(const std::string& mainFile) {
    const std::string copy = preMigrationCopyPathFor(mainFile);
    const fs::path marker = preMigrationRetainMarkerFor(copy);
    if (!fs::exists(marker)) {
        deletePreMigrationCopies(mainFile);
        return;
    }
    fs::remove(marker);
    const fs::path folder = fs::path(copy).parent_path();
    // A copy named x gives the prefix x.partial-, which the copy's own name is too short to match,
    // so the sweep leaves the full copy in place.
    const std::string partialPrefix = fs::path(copy).filename().string() + ".partial-";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // is_regular_file looks through a symbolic link to its target, so links need the second
        // test to be left alone.
        if (entry.is_regular_file() && !entry.is_symlink() &&
            entry.path().filename().string().starts_with(partialPrefix)) {
            fs::remove(entry.path());
        }
    }
}

}  // namespace

void migrateWithCopy(Session& session, const AppDatabase& db, int from, int to,
                     const MigrationStrategyOptions& options) {
    if (from > to) {
        throw DatabaseUpgradeFailure::newerDatabase(from, to);
    }
    // Called outside the try, so a failed copy is not reported as a failed step, and no step runs
    // until this call has returned.
    const std::optional<std::string> copyPath = makePreMigrationCopy(session, options.copy);
    try {
        runSchemaMigration(session, db, from, to, options.steps);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (isDiskFullError(error)) {
            std::int64_t bytes = 0;
            // The size is only extra detail for the failure: if measuring throws, bytes stays 0
            // and the disk-full error is still the one reported.
            try {
                if (const std::optional<std::string> main = mainDatabaseFile(session)) {
                    bytes = databaseMigrationBytesNeeded(*main);
                }
            } catch (...) {
            }
            throw DatabaseUpgradeFailure::noRoomToMigrate(error, bytes, copyPath);
        }
        throw DatabaseUpgradeFailure::migrationFailed(error, from, to, copyPath);
    }
    // Reached only when the steps succeeded. An upgrade from 26 marks its copy, one from 27 does
    // not.
    if (copyPath && from < kFirstVersionWithoutDataLoss) {
        markCopyToSurviveNextStart(*copyPath);
    }
}

void installMigrationStrategy(AppDatabase& db, MigrationStrategyOptions options) {
    installSchemaCreation(db);
    // The callback keeps a reference to db, so db must stay at its address for as long as the
    // callback can run. The options move into the callback and live as long as it does.
    db.setUpgradeCallback([&db, options = std::move(options)](Session& s, int from, int to) {
        migrateWithCopy(s, db, from, to, options);
    });
}

Task<std::optional<std::string>> mainDatabaseFile(AppDatabase& db) {
    Task<std::optional<std::string>> read = db.run([](Session& s) { return mainDatabaseFile(s); });
    co_return co_await std::move(read);
}

Task<void> deletePreMigrationCopyOf(AppDatabase& db) {
    Task<std::optional<std::string>> lookup = mainDatabaseFile(db);
    const std::optional<std::string> main = co_await std::move(lookup);
    if (main) {
        // Does not look at the retain marker, which releaseCopies would honour by keeping the
        // copy.
        deletePreMigrationCopies(*main);
    }
}

Task<void> releasePreMigrationCopyAfterStartup(AppDatabase& db) {
    Task<std::optional<std::string>> lookup = mainDatabaseFile(db);
    const std::optional<std::string> main = co_await std::move(lookup);
    if (main) {
        releaseCopies(*main);
    }
}

std::unique_ptr<AppDatabase> openDefaultAppDatabase() {
    auto db = std::make_unique<AppDatabase>();
    installMigrationStrategy(*db);
    return db;
}

std::unique_ptr<AppDatabase> openStartupAppDatabase(std::shared_ptr<WalGuardOutcome> outcome) {
    AppDatabaseOptions options;
    // The hook holds its own share of outcome, so it can still write there after the caller has
    // let go.
    options.beforeSqliteOpen = [outcome](const std::string& mainFile) {
        // This run now speaks for the file: its exit records whether it closed it cleanly.
        rememberStartedDatabase(mainFile);
        const WalGuardOutcome found = guardAgainstForeignWal(mainFile, kDeviceIdentitySql);
        if (outcome) {
            *outcome = found;
        }
    };
    auto db = std::make_unique<AppDatabase>(std::move(options));
    installMigrationStrategy(*db);
    return db;
}

Task<std::optional<DatabaseUpgradeFailure>> openDatabaseBeforeStartup(DatabaseFactory open) {
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<AppDatabase> db = open();
    // co_await is not allowed inside a catch block, so the error is kept here and the awaited
    // release and close run after the handler.
    std::exception_ptr error;
    try {
        Task<std::vector<ResultRow>> probe = db->customSelect("SELECT 1");
        (void)co_await std::move(probe);
    } catch (...) {
        error = std::current_exception();
    }
    std::optional<DatabaseUpgradeFailure> failure;
    if (error) {
        failure = findDatabaseUpgradeFailure(error);
        if (!failure) {
            debugLog("Startup database open failed; leaving it to the app: ", "DB_STARTUP", error);
        } else {
            debugLog("Database update failed; showing the failure screen: ", "DB_STARTUP",
                     failure->what());
        }
    } else {
        // A failure to release must not turn a good open into a failed one: it is logged, and the
        // task still returns nullopt.
        try {
            Task<void> release = releasePreMigrationCopyAfterStartup(*db);
            co_await std::move(release);
        } catch (...) {
            debugLog("Could not delete the pre-migration copy: ", "DB_STARTUP",
                     std::current_exception());
        }
    }
    try {
        Task<void> closing = db->close();
        co_await std::move(closing);
    } catch (...) {
        debugLog("Could not close the startup database: ", "DB_STARTUP", std::current_exception());
    }
    // Destroyed before the task returns, so the caller does not overlap with this instance. The
    // time logged below therefore includes the release and the close.
    db.reset();
    if (!error) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        debugLog("Startup database open took " + std::to_string(elapsed.count()) + " ms",
                 "DB_STARTUP");
    }
    co_return failure;
}

}  // namespace kestrova::db
