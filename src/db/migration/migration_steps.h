// The upgrade of an older database file to the current schema: one step for every schema version
// from 4 to 92, run in a fixed order (not purely ascending: the chat-message columns come first,
// because the table may predate them), each only when the stored version is below the step's.
// Most steps test for a table or column before they add it, so a step meets both the files that
// need it and the ones that already have its effect.
//
// The whole upgrade is one transaction, and each step a savepoint inside it: SQLite's DDL is
// transactional, so a failure anywhere leaves the file exactly as it was, with its old version,
// and the next attempt starts clean. The new user_version is written inside the same
// transaction.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::db {

class AppDatabase;
class Session;

struct MigrationContext {
    Session& session;
    const AppDatabase& db;
};

struct MigrationStep {
    int version;
    void (*run)(MigrationContext& context);
};

// The steps in the order they run.
const std::vector<MigrationStep>& migrationSteps();

struct MigrationHooks {
    // Called inside each step's savepoint before the step runs (tests inject failures here).
    std::function<void(int version, Session& session)> beforeStep{};
};

// Runs every step numbered above `from`, then the closing backfill, and records `to`.
void runSchemaMigration(Session& session, const AppDatabase& db, int from, int to,
                        const MigrationHooks& hooks = {});

// The statement groups that the intermediate steps repeat. Indexes over columns or tables that a
// later step adds cannot be made yet: those are skipped (logged) here and made by the last step.
void createIndexesAvailableNow(Session& session);

}  // namespace kestrova::db
