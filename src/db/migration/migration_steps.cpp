/*
 * Brings an older database file up to date by walking one ordered list of steps, joined once from
 * an early and a late half. The runner opens the outer transaction, gives each due step a
 * savepoint and the shared context, then does a closing backfill and stamps the version last.
 * Steps that need indexes call back into the helper here, which puts off those that cannot be
 * built yet.
 */
#include "db/migration/migration_steps.h"

#include <exception>
#include <string>

#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "db/creation/schema_statements.h"
#include "db/migration/migration_step_lists.h"
#include "db/migration/schema_helpers.h"
#include "db/query/errors.h"
#include "db/query/session.h"

namespace kestrova::db {

const std::vector<MigrationStep>& migrationSteps() {
    static const std::vector<MigrationStep> steps = [] {
        std::vector<MigrationStep> list;
        migration_detail::appendEarlySteps(list);
        migration_detail::appendLateSteps(list);
        return list;
    }();
    return steps;
}

void runSchemaMigration(Session& session, const AppDatabase& db, int from, int to,
                        const MigrationHooks& hooks) {
    debugLog("\U0001F504 DATABASE MIGRATION: from schema " + std::to_string(from) + " to schema " +
                 std::to_string(to),
             "DB_MIGRATE");
    session.transaction([&](Session& s) {
        MigrationContext context{s, db};
        for (const MigrationStep& step : migrationSteps()) {
            // The number alone decides, not the place in the list: from version 54, step 55 runs
            // although it stands before step 10, while 4 to 54 are skipped.
            if (from >= step.version) {
                continue;
            }
            s.transaction([&](Session& inner) {
                if (hooks.beforeStep) {
                    hooks.beforeStep(step.version, inner);
                }
                step.run(context);
            });
        }
        runWithFtsRecovery(s, backfillNullUpdatedAt);
        s.execute("PRAGMA user_version = " + std::to_string(to) + ";");
    });
}

void createIndexesAvailableNow(Session& session) {
    for (const std::string& statement : indexStatements()) {
        try {
            // A transaction per statement takes back only the index that failed, so the loop can
            // go on with the next one.
            session.transaction([&](Session& s) { s.execute(statement); });
        } catch (const SqliteException& error) {
            // Only a column or table that a later step brings may postpone an index; anything
            // else (a full disk, a damaged file) ends the upgrade as usual.
            const std::string& message = error.sqliteMessage();
            // SQLite reports both cases under its general error code, so the message text has to
            // tell them apart.
            if (message.find("no such column") == std::string::npos &&
                message.find("no such table") == std::string::npos) {
                throw;
            }
            debugLog("Index left for a later step: ", "DB_MIGRATE", error.what());
        }
    }
}

namespace migration_detail {

void exec(MigrationContext& c, std::string_view sql) {
    c.session.execute(sql);
}

}  // namespace migration_detail
}  // namespace kestrova::db
