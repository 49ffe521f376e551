/*
 * Removes the account's data from the device at sign-out, and words what the user is told before
 * it. signOut runs its steps one after another, collects their failures and throws them together
 * at the end. The database step is the deepest: clearDatabase empties the tables through
 * deleteAllRows, then compacts the file, and turns to replacing the files when either cannot be
 * done on a damaged or busy database. The unsynced count and the two text functions only read, so
 * they can run before the user decides.
 */
#include "features/cloud_sync/account/logout_service.h"

#include "core/platform/app_directories.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>
#include <stdexcept>

#include "core/async/timer.h"
#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "db/fts/thoughts_fts.h"
#include "db/lock_recovery/database_recovery_controller.h"
#include "db/startup/startup_open.h"
#include "db/table_set.h"
#include "features/cloud_sync/account/account_backend.h"
#include "features/cloud_sync/account/sync_state_rules.h"
#include "services/encryption/encryption_password_service.h"
#include "services/secure_storage/secret_store.h"

namespace kestrova::cloud_account {
namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Judges by the message text, lowercased so that case does not matter. 11 is SQLite's code for a
// corrupt database and 267 its extended form for a virtual table (11 + 256). The answer decides
// whether clearDatabase gives up or goes on to its fallbacks.
bool isCorruptDatabaseError(const std::string& message) {
    const std::string text = lowered(message);
    return text.find("database disk image is malformed") != std::string::npos ||
           text.find("sqliteexception(11)") != std::string::npos ||
           text.find("sqliteexception(267)") != std::string::npos ||
           text.find("file is not a database") != std::string::npos;
}

std::vector<std::string> LogoutService::tablesToClear() {
    std::vector<std::string> names = db::allTableNames();
    for (const char* turnTable :
         {"ai_turn_checkpoints", "ai_turn_journal", "ai_turn_operation_receipts"}) {
        // Added only when absent, so a table that the general list already names is not emptied
        // twice.
        if (std::find(names.begin(), names.end(), turnTable) == names.end()) {
            names.emplace_back(turnTable);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// In strict mode the first real error stops the loop and is thrown after the clean-up; with
// bestEffort a table that fails is skipped, so the caller must check afterwards what is left.
void LogoutService::deleteAllRows(db::Session& session, const std::vector<std::string>& tables,
                                  bool bestEffort) {
    // The tables come in name order, not children before parents, so an enforced reference could
    // refuse a delete.
    session.execute("PRAGMA foreign_keys = OFF;");
    std::exception_ptr failure;
    for (const auto& name : tables) {
        try {
            session.execute("DELETE FROM \"" + name + "\";");
        } catch (const std::exception& error) {
            // A table that does not exist has no rows to remove, so it counts as emptied in both
            // modes.
            if (db::isMissingTableError(error) || bestEffort) {
                continue;
            }
            // Kept instead of thrown here, so that foreign keys are switched on again below before
            // the error leaves.
            failure = std::current_exception();
            break;
        }
    }
    if (!failure) {
        // Only live notes go back into the index: a tombstone left by a partial wipe would keep
        // its words there after its own deletion.
        db::rebuildFullTextIndex(session);
        // SQLite keeps the AUTOINCREMENT counters in this table and creates it only when some
        // table uses them. Its absence is therefore no failure.
        try {
            session.execute("DELETE FROM sqlite_sequence;");
        } catch (const std::exception&) {
        }
    }
    try {
        session.execute("PRAGMA foreign_keys = ON;");
    } catch (const std::exception&) {
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Every watched query and the sync watcher read again.
    std::vector<db::TableUpdate> updates;
    // The full-text index is left out of the notice, and a table skipped under bestEffort is still
    // announced.
    for (const auto& name : tables) {
        if (name != "thoughts_fts") {
            updates.push_back(db::TableUpdate{name, db::UpdateKind::remove});
        }
    }
    session.notify(std::move(updates));
}

Task<void> LogoutService::compactAndCheckpoint(std::shared_ptr<db::AppDatabase> database) {
    // VACUUM comes first: in WAL mode its rewritten pages go through the log, and the checkpoint
    // then moves them into the file and cuts the log to zero length. The other way round, the log
    // would be filled again.
    auto vacuum = database->customStatement("VACUUM;");
    co_await std::move(vacuum);
    // 20 tries with 50 ms after each give readers about one second to let go of the log.
    for (int attempt = 0; attempt < 20; ++attempt) {
        bool busy = true;
        auto checkpoint = database->run([&busy](db::Session& session) {
            const auto rows = session.select("PRAGMA wal_checkpoint(TRUNCATE);");
            // The first column of the checkpoint's row is its busy flag, and anything but 0 means
            // it could not finish. No row, or a value that is not an integer, ends the retries as
            // done.
            busy = !rows.empty() && std::get_if<std::int64_t>(&rows.front().value(0)) != nullptr &&
                   std::get<std::int64_t>(rows.front().value(0)) != 0;
        });
        co_await std::move(checkpoint);
        if (!busy) {
            co_return;
        }
        auto waiting = delay(std::chrono::milliseconds(50));
        co_await std::move(waiting);
    }
    throw std::runtime_error("The database log is still in use; removed notes may remain in it.");
}

// Three outcomes are possible after the first wipe. If it succeeds, the file is compacted; if it
// fails from corruption, a best-effort wipe follows; any other error goes straight to the caller.
// Both of the first two paths end in replacing the files when they fail, provided a replacement
// function was supplied.
Task<void> LogoutService::clearDatabase() {
    std::shared_ptr<db::AppDatabase> database = deps_.database();
    const std::vector<std::string> tables = tablesToClear();
    std::exception_ptr failure;
    try {
        auto clearing = database->run([tables](db::Session& session) {
            // Freed pages are overwritten, not just unlinked: removed notes stay in no page.
            session.execute("PRAGMA secure_delete = ON;");
            deleteAllRows(session, tables, false);
            db::verifyNoResidualRows(session);
            // Counted one by one after the general check. A row left here throws inside the run,
            // so the wipe is not reported as done.
            for (const char* turnTable :
                 {"ai_turn_checkpoints", "ai_turn_journal", "ai_turn_operation_receipts"}) {
                if (db::countRows(session, turnTable) > 0) {
                    throw db::ResidualRowsError(
                        std::string("Residual local rows remain after wipe: ") + turnTable);
                }
            }
        });
        co_await std::move(clearing);
    } catch (const std::exception& error) {
        // Only a damaged file justifies the fallbacks. An error of another kind leaves the files
        // in place and becomes a failed step of signOut.
        if (!isCorruptDatabaseError(error.what())) {
            throw;
        }
        failure = std::current_exception();
    }
    if (!failure) {
        // The file is rebuilt and the log emptied, so neither keeps an old page of a removed
        // note; when that cannot be done the files themselves are replaced.
        try {
            auto compacting = compactAndCheckpoint(database);
            co_await std::move(compacting);
            co_return;
        } catch (...) {
            // C++ allows no co_await inside a catch block, so the error is stored and the
            // replacement is awaited after it.
            failure = std::current_exception();
        }
        debugLog("Emptied database not compacted: ", "DB_WIPE", failure);
        if (!deps_.replaceDatabaseFiles) {
            std::rethrow_exception(failure);
        }
        auto replacing = deps_.replaceDatabaseFiles();
        co_await std::move(replacing);
        co_return;
    }
    // A damaged file: empty what can be emptied, else replace the files through the recovery
    // controller (never by editing the schema table in place).
    try {
        auto bestEffort = database->run([tables](db::Session& session) {
            deleteAllRows(session, tables, true);
            // deleteAllRows has skipped whatever failed, so this check is what tells a complete
            // wipe from a partial one. Its error, like any other from this run, leads on to the
            // file replacement.
            db::verifyNoResidualRows(session);
        });
        co_await std::move(bestEffort);
        co_return;
    } catch (const std::exception&) {
    }
    if (!deps_.replaceDatabaseFiles) {
        // Reports the corruption that started the fallback, not the later error of the best-effort
        // attempt.
        std::rethrow_exception(failure);
    }
    auto replacing = deps_.replaceDatabaseFiles();
    co_await std::move(replacing);
}

// Each step has its own try block, so a failure is noted and the next step still runs. No step
// depends on the success of an earlier one, and a sign-out without network still removes the local
// data.
Task<void> LogoutService::signOut() {
    std::vector<std::string> failed;
    // A null error adds nothing, so this can be called after each step whether it failed or not.
    auto step = [&failed](const char* name, std::exception_ptr error) {
        if (error) {
            failed.push_back(std::string(name) + " failed: " + describeError(error));
        }
    };
    std::exception_ptr error;

    try {
        auto out = deps_.backend->signOut();
        co_await std::move(out);
    } catch (...) {
        error = std::current_exception();
    }
    // exchange hands over the error and resets it to null; otherwise one failure would be reported
    // again under the name of each later step.
    step("Supabase sign out", std::exchange(error, nullptr));

    try {
        auto clearing = clearDatabase();
        co_await std::move(clearing);
    } catch (...) {
        error = std::current_exception();
    }
    step("Local database wipe", std::exchange(error, nullptr));

    try {
        // Asked for anew, because the wipe before it may have closed the old database and opened a
        // fresh one.
        auto database = deps_.database();
        auto removal = db::deletePreMigrationCopyOf(*database);
        co_await std::move(removal);
    } catch (...) {
        error = std::current_exception();
    }
    step("Pre-migration copy removal", std::exchange(error, nullptr));

    try {
        for (const char* folder : {"media_assets", "media_images", "media"}) {
            const auto path = deps_.applicationSupport / folder;
            // With an empty root, "media" would be a relative path and point into the working
            // directory, so these folders are removed only under a known root.
            if (!deps_.applicationSupport.empty() && std::filesystem::exists(path)) {
                std::filesystem::remove_all(path);
            }
        }
        removeNoteCopyFolders(deps_.applicationSupport);
    } catch (...) {
        error = std::current_exception();
    }
    step("Local media wipe", std::exchange(error, nullptr));

    try {
        if (!deps_.applicationSupport.empty()) {
            db::deleteMovedAsideDatabaseCopies(deps_.applicationSupport);
        }
    } catch (...) {
        error = std::current_exception();
    }
    step("Moved-aside database copies removal", std::exchange(error, nullptr));

    try {
        deleteExportLeftovers(deps_.exportFolders);
    } catch (...) {
        error = std::current_exception();
    }
    step("Export leftovers removal", std::exchange(error, nullptr));

    try {
        // The password service is optional here, and without one the step counts as done.
        if (deps_.passwords) {
            auto clearing = deps_.passwords->clearPassword();
            co_await std::move(clearing);
        }
    } catch (...) {
        error = std::current_exception();
    }
    step("Encryption password removal", std::exchange(error, nullptr));

    try {
        auto purge = deps_.secrets->removeAll();
        co_await std::move(purge);
    } catch (const std::exception& e) {
        // Rewrapped so that the reported line names the secure storage, with the original reason
        // kept at its end.
        error = std::make_exception_ptr(services::SecretStoreError(
            "purge_failed", std::string("Failed to delete secure storage: ") + e.what()));
    }
    step("Secure storage purge", std::exchange(error, nullptr));

    try {
        // Both the getter and the store it returns may be null, and either case skips the step
        // without a failure.
        if (PreferencesStore* preferences = deps_.preferences ? deps_.preferences() : nullptr) {
            preferences->clear();
        }
    } catch (...) {
        error = std::current_exception();
    }
    step("Shared preferences purge", std::exchange(error, nullptr));

    // Thrown only now, when nothing is left to run. Two failures give two lines, with no line
    // break before the first.
    if (!failed.empty()) {
        std::string message;
        for (const auto& line : failed) {
            message += (message.empty() ? "" : "\n") + line;
        }
        throw LogoutException(message);
    }
}

// Adds two separate counts. With 3 rows pending in the queue and 2 changed rows, one of which is
// queued too, the result is 3 + 1 = 4.
Task<std::int64_t> countUnsyncedChanges(db::AppDatabase& database) {
    // What waits in the upload queue, then what this device wrote after its last upload and is
    // not queued (the watcher queues only while it runs), so nothing is counted twice.
    auto reading =
        database.customSelect("SELECT table_name, row_id, next_attempt_at FROM sync_outbox");
    const auto queued = co_await std::move(reading);
    std::vector<OutboxRow> outbox;
    outbox.reserve(queued.size());
    for (const auto& row : queued) {
        // Cells are read by position, in the order of the SELECT. A null next_attempt_at stays
        // none instead of becoming time 0.
        const auto* table = std::get_if<std::string>(&row.value(0));
        const auto* id = std::get_if<std::string>(&row.value(1));
        const auto* next = std::get_if<std::int64_t>(&row.value(2));
        outbox.push_back({table != nullptr ? *table : "", id != nullptr ? *id : "",
                          next != nullptr ? std::optional(*next) : std::nullopt});
    }
    const std::int64_t inQueue = syncOutboxStats(outbox).pendingCount;

    // `meta` is joined to each table below, so without a sync_metadata row the join is empty and
    // only the queue is counted.
    std::string sql =
        "WITH meta AS (SELECT device_id, last_upload_at FROM sync_metadata ORDER BY id LIMIT 1), "
        "changed AS (";
    const char* separator = "";
    for (const char* table :
         {"thoughts", "rivers", "ai_chats", "ai_chat_messages", "media_assets"}) {
        // A row counts when it has a sync id, was last written by this device or by no named one,
        // and is newer than the last upload. With last_upload_at at 1000, an updated_at of 1000 is
        // left out and 1001 is counted; with no upload recorded, each such row counts.
        sql += std::string(separator) + "SELECT '" + table + "' AS table_name, t.sync_id AS " +
               "row_id FROM " + table +
               " t, meta WHERE t.sync_id IS NOT NULL AND TRIM(COALESCE(t.last_writer_device_id, "
               "'')) IN ('', meta.device_id) AND (meta.last_upload_at IS NULL OR t.updated_at > "
               "meta.last_upload_at)";
        separator = " UNION ";
    }
    // Drops changed rows that the queue already holds, matched on table and row id together.
    sql +=
        ") SELECT COUNT(*) FROM changed c WHERE NOT EXISTS (SELECT 1 FROM sync_outbox o WHERE "
        "o.table_name = c.table_name AND o.row_id = c.row_id)";
    auto counting = database.customSelect(sql);
    const auto rows = co_await std::move(counting);
    const auto* n = rows.empty() ? nullptr : std::get_if<std::int64_t>(&rows.front().value(0));
    co_return inQueue + (n != nullptr ? *n : 0);
}

// Looks only at direct entries, and a folder that does not exist is passed over. A file that
// cannot be deleted throws, which signOut records as a failed step.
void deleteExportLeftovers(const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            // Both ends of the name must fit: "kestrova-notes-1.zip" is deleted, while
            // "kestrova-notes-1.zip.part" and "my-kestrova-notes-1.zip" stay.
            if (entry.is_regular_file(ec) && name.rfind("kestrova-notes-", 0) == 0 &&
                name.size() >= 4 && name.compare(name.size() - 4, 4, ".zip") == 0) {
                std::filesystem::remove(entry.path());
            }
        }
    }
}

// Another owner is tested first, since the flag then says nothing about the user's own account. An
// unknown flag equals neither true nor false and reaches the last text, which promises nothing
// about how much has synced.
std::string signOutExplanation(const SignOutSummary& summary) {
    if (summary.otherOwner) {
        const std::string owner = summary.otherOwner->email && !summary.otherOwner->email->empty()
                                      ? *summary.otherOwner->email
                                      : std::string("another account");
        return "Nothing on this device has synced to your account. These notes belong to " + owner +
               ": what they synced stays in that account, and the rest is deleted.";
    }
    if (summary.hasCompletedInitialSync == true) {
        return "Notes that have synced stay in your account; anything that hasn't synced yet is "
               "deleted. To get your notes back, sign in and enter your encryption password.";
    }
    if (summary.hasCompletedInitialSync == false) {
        return "Nothing on this device has synced to your account yet, so signing out deletes "
               "these notes for good. Export them first to keep a copy.";
    }
    return "Notes that have synced stay in your account. Anything that hasn't synced is deleted.";
}

std::optional<std::string> unsyncedChangesWarning(const SignOutSummary& summary) {
    // With another owner the warning is still given, because part of those notes may have synced
    // to that account.
    if (summary.hasCompletedInitialSync == false && !summary.otherOwner) {
        return std::nullopt;  // everything goes anyway
    }
    // An unknown count gives no warning, just as zero does.
    if (!summary.pendingChanges || *summary.pendingChanges <= 0) {
        return std::nullopt;
    }
    // One change needs its own wording; 5 gives "At least 5 changes on this device haven't synced
    // yet."
    if (*summary.pendingChanges == 1) {
        return "At least 1 change on this device hasn't synced yet. Signing out now loses it.";
    }
    return "At least " + std::to_string(*summary.pendingChanges) +
           " changes on this device haven't synced yet. Signing out now loses them.";
}

}  // namespace kestrova::cloud_account
