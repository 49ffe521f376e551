/*
 * Runs SQLite's integrity check and turns each outcome, be it a row, no row or an error, into one
 * DatabaseHealth value. The provider watches the database and awaits checkDatabaseHealth, which
 * sends a database with a main file to checkDatabaseFile on a worker and otherwise runs the check
 * on the database's own connection. Both paths hand the first row to databaseHealthFrom, so the
 * rule for what counts as healthy lives in one place.
 */
#include "features/settings_screen/data_hub/providers/database_health.h"

#include <sqlite3.h>

#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "core/text/case.h"
#include "db/database_provider.h"

namespace kestrova::settings_data {

// Case is ignored, so "OK" passes like "ok". A missing value gets the message "unknown", which is
// not "ok" and so reads as unhealthy.
DatabaseHealth databaseHealthFrom(const std::optional<std::string>& firstValue) {
    const std::string message = firstValue.value_or("unknown");
    return {text::toLower(message) == "ok", message};
}

DatabaseHealth checkDatabaseFile(const std::string& path) {
    sqlite3* handle = nullptr;
    const int opened =
        sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite can hand back a handle even when opening fails, so ownership is taken before the
    // result is tested; the early return below then still closes it.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(handle, sqlite3_close_v2);
    if (opened != SQLITE_OK) {
        return {false, handle ? sqlite3_errmsg(handle) : sqlite3_errstr(opened)};
    }
    // Another connection may hold a lock on the file; SQLite then retries for up to 5 seconds
    // before a call reports busy.
    sqlite3_busy_timeout(handle, 5000);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA integrity_check;", -1, &raw, nullptr) != SQLITE_OK) {
        return {false, sqlite3_errmsg(handle)};
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    const int step = sqlite3_step(raw);
    if (step == SQLITE_DONE) {
        return databaseHealthFrom(std::nullopt);
    }
    if (step != SQLITE_ROW) {
        return {false, sqlite3_errmsg(handle)};
    }
    const auto* text = sqlite3_column_text(raw, 0);
    // Later rows name further problems; the first one is what the banner shows.
    return databaseHealthFrom(text ? std::optional<std::string>(reinterpret_cast<const char*>(text))
                                   : std::nullopt);
}

Task<DatabaseHealth> checkDatabaseHealth(std::shared_ptr<db::AppDatabase> database) {
    try {
        if (database->hasMainFile()) {
            if (database->openedPath().empty()) {
                co_await database->customSelect("SELECT 1");  // opens the file first
            }
            const std::string path = database->openedPath();
            auto check = runOnWorker([path] { return checkDatabaseFile(path); });
            co_return co_await std::move(check);
        }
        const auto rows = co_await database->customSelect("PRAGMA integrity_check;");
        if (rows.empty()) {
            co_return databaseHealthFrom(std::nullopt);
        }
        co_return databaseHealthFrom(rows.front().readNullable<std::string>("integrity_check"));
    } catch (...) {
        co_return DatabaseHealth{false, describeError(std::current_exception())};
    }
}

const FutureProvider<DatabaseHealth> databaseHealthProvider(
    [](Ref ref) -> Task<DatabaseHealth> {
        co_return co_await checkDatabaseHealth(ref.watch(databaseProvider));
    },
    {.name = "databaseHealthProvider"});

}  // namespace kestrova::settings_data
