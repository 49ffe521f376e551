// The local database's structural health: SQLite's integrity check, read once per database.
// The check opens its own read-only connection to the file, so a slow check over a large
// library never holds up the app's own statements; a database without a file (in memory) is
// checked on its own connection.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/state/future_provider.h"
#include "db/app_database.h"

namespace kestrova::settings_data {

struct DatabaseHealth {
    bool ok = false;
    std::string message;  // the check's first row, "ok" on success, or the error's text

    friend bool operator==(const DatabaseHealth&, const DatabaseHealth&) = default;
};

// From the first column of the check's first row (none: no row or a null value).
DatabaseHealth databaseHealthFrom(const std::optional<std::string>& firstValue);

// "PRAGMA integrity_check;" on a new read-only connection to `path`; never throws.
DatabaseHealth checkDatabaseFile(const std::string& path);

// Never fails: an error becomes an unhealthy result with its text.
Task<DatabaseHealth> checkDatabaseHealth(std::shared_ptr<db::AppDatabase> database);

// Computed once per database the app holds, kept while the app runs.
extern const FutureProvider<DatabaseHealth> databaseHealthProvider;

}  // namespace kestrova::settings_data
