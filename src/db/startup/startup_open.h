// Opening the database once before the app's screens run, on a throw-away instance, so a pending
// schema upgrade happens behind the splash screen and a failed one can be shown on a screen of
// its own instead of breaking every later query. Also the open strategy that wraps creation and
// the upgrade: the pre-migration copy, the steps, and the classification of their failures.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "db/migration/migration_steps.h"
#include "db/migration/pre_migration_copy.h"
#include "db/startup/upgrade_failure.h"
#include "db/startup/wal_guard.h"

namespace kestrova::db {

class AppDatabase;
class Session;

struct MigrationStrategyOptions {
    MigrationHooks steps{};
    PreMigrationCopyHooks copy{};
};

// The upgrade callback. A stored version above `to` is refused (newerDatabase) before anything
// is written. Otherwise: the copy (its failures pass as they are), then the steps; a step's
// failure becomes noRoomToMigrate (disk full; bytes of the file and its WAL) or
// databaseMigrationFailed, both naming the copy. When the steps deleted data of the old schema
// (files older than 27), the copy is marked to survive one more successful start-up.
void migrateWithCopy(Session& session, const AppDatabase& db, int from, int to,
                     const MigrationStrategyOptions& options = {});

// Makes schema creation the creation callback and migrateWithCopy the upgrade callback of `db`;
// call before its first statement. The app's database instances all use it.
void installMigrationStrategy(AppDatabase& db, MigrationStrategyOptions options = {});

// The main file of the database, nullopt for one without a file (in memory).
Task<std::optional<std::string>> mainDatabaseFile(AppDatabase& db);

// Deletes the copy, its partial leftovers and its marker (sign-out, after the local wipe).
Task<void> deletePreMigrationCopyOf(AppDatabase& db);

// After a successful start-up: deletes the copy and partial leftovers, except that a copy marked
// to survive loses only its marker (and the leftovers) this time.
Task<void> releasePreMigrationCopyAfterStartup(AppDatabase& db);

using DatabaseFactory = std::function<std::unique_ptr<AppDatabase>()>;

// The app's database at its default place with the migration strategy installed.
std::unique_ptr<AppDatabase> openDefaultAppDatabase();

// The app's database for the start-up open: the default one, whose file is first checked
// against a write-ahead file that does not belong to it (guardAgainstForeignWal). The worker
// writes the outcome into `outcome` (when given) before the open; read it after the open's task.
std::unique_ptr<AppDatabase> openStartupAppDatabase(
    std::shared_ptr<WalGuardOutcome> outcome = nullptr);

// Opens the database made by `open` with "SELECT 1", which creates or upgrades it, and always
// closes it again. Returns the upgrade failure to show, or nullopt when the open worked (the
// copy is then released) or failed for another reason (left to the running app).
Task<std::optional<DatabaseUpgradeFailure>> openDatabaseBeforeStartup(DatabaseFactory open = [] {
    return openStartupAppDatabase();
});

}  // namespace kestrova::db
