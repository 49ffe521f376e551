/*
 * Keeps the notification preferences under one fixed row id and the fired occurrences as a row per
 * key, both in SQLite. Loading and saving the preferences each run as one transaction on the
 * database worker and share loadOnWorker, so a save compares with a row that is known to exist.
 * Occurrences are recorded in bulk, looked up in slices of keys and pruned by the time they fired.
 * The clock is read before work is handed to the worker.
 */
#include "features/notifications/services/notification_settings_repository.h"

#include <sqlite3.h>

#include <memory>

#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/query/errors.h"
#include "db/tables/sync_metadata.h"

namespace kestrova::notifications {

namespace {

using OwnedStatement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// The owner takes the raw pointer before the result is checked, so the throw releases it as well;
// finalizing a null statement does nothing.
OwnedStatement prepare(db::Session& s, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(s.handle(), sql.c_str(), -1, &raw, nullptr);
    OwnedStatement stmt(raw, &sqlite3_finalize);
    if (rc != SQLITE_OK) {
        throw db::SqliteException::fromHandle(s.handle(), rc, sql);
    }
    return stmt;
}

constexpr const char* kPreferencesTable = "notification_preferences";
constexpr const char* kOccurrencesTable = "notification_occurrences";

// Returns the live preferences row and repairs what it finds: a missing row is created with the
// defaults, and one under another sync id is moved to the fixed one. It may therefore write, and
// has to run inside a transaction.
NotificationPreferences loadOnWorker(db::Session& s, const db::AppDatabase& database,
                                     const DateTime& now) {
    // If several live rows exist, the latest updated_at wins, then the higher version, then the
    // higher id.
    const auto rows = s.select(
        "SELECT sync_id, notifications_enabled, event_enabled, due_enabled, reminder_enabled, "
        "event_lead_minutes, due_primary_lead_minutes, due_additional_lead_minutes, "
        "reminder_lead_minutes, updated_at, version, last_writer_device_id "
        "FROM notification_preferences WHERE deleted = 0 "
        "ORDER BY updated_at DESC, version DESC, id DESC LIMIT 1");
    if (rows.empty()) {
        NotificationPreferences defaults =
            NotificationPreferences::defaults(db::deviceId(s, database));
        defaults.updatedAt = now.toUtc();
        // The literals (all four switches on, leads of 30 and 60, no additional leads, reminder
        // lead 0) must agree with NotificationPreferences::defaults, because that object is
        // returned without reading the row back.
        s.customInsert(
            "INSERT INTO notification_preferences (id, sync_id, notifications_enabled, "
            "event_enabled, due_enabled, reminder_enabled, event_lead_minutes, "
            "due_primary_lead_minutes, due_additional_lead_minutes, reminder_lead_minutes, "
            "updated_at, deleted, version, last_writer_device_id) "
            "VALUES (1, ?, 1, 1, 1, 1, 30, 60, '', 0, ?, 0, 1, ?)",
            {std::string(kPreferencesSyncId), now.epochMillis(), *defaults.lastWriterDeviceId},
            {{kPreferencesTable, db::UpdateKind::insert}});
        return defaults;
    }
    NotificationPreferences stored = NotificationPreferences::fromRow(rows.front());
    if (stored.syncId == kPreferencesSyncId) {
        return stored;
    }
    // The change of sync id counts as a write of its own: version 4 becomes 5, with this device as
    // the last writer. The settings themselves stay as they were.
    stored.syncId = kPreferencesSyncId;
    stored.updatedAt = now.toUtc();
    stored.version += 1;
    stored.lastWriterDeviceId = db::deviceId(s, database);
    s.customUpdate(
        "UPDATE notification_preferences SET sync_id = ?, updated_at = ?, version = ?, "
        "last_writer_device_id = ? WHERE id = 1",
        {stored.syncId, now.epochMillis(), stored.version, *stored.lastWriterDeviceId},
        {{kPreferencesTable, db::UpdateKind::update}});
    return stored;
}

}  // namespace

NotificationSettingsRepository::NotificationSettingsRepository(
    std::shared_ptr<db::AppDatabase> database, Clock clock)
    : db_(std::move(database)), clock_(std::move(clock)) {}

// A transaction although it is a load, since loadOnWorker may insert or update; the check for a
// row and its creation then happen as one step.
Task<NotificationPreferences> NotificationSettingsRepository::load() {
    const DateTime now = clock_();
    // A raw pointer: a shared one released on the worker would join the worker from itself.
    db::AppDatabase* db = db_.get();
    auto loading = db->transaction([db, now](db::Session& s) { return loadOnWorker(s, *db, now); });
    co_return co_await std::move(loading);
}

Task<NotificationPreferences> NotificationSettingsRepository::save(NotificationPreferences next) {
    const DateTime now = clock_();
    // A raw pointer: a shared one released on the worker would join the worker from itself.
    db::AppDatabase* db = db_.get();
    auto saving = db->transaction([db, now, next](db::Session& s) {
        // Read inside the same transaction as the write, so the comparison and the next version
        // rest on the row as it is now, not on what the caller last saw.
        const NotificationPreferences current = loadOnWorker(s, *db, now);
        // Equal settings write nothing: version, time and last writer stay, and watchers of the
        // table get no notice.
        if (NotificationPreferences::sameSettings(current, next)) {
            return current;
        }
        NotificationPreferences stored = next;
        // The bookkeeping fields that came with next are overwritten. With version 7 stored, a
        // next that carries version 3 is saved as 8.
        stored.syncId = kPreferencesSyncId;
        stored.updatedAt = now.toUtc();
        stored.version = current.version + 1;
        stored.lastWriterDeviceId = db::deviceId(s, *db);
        // SQLite has no boolean type, so the switches are bound as the integers 0 and 1.
        const auto flag = [](bool b) { return static_cast<std::int64_t>(b ? 1 : 0); };
        // The bound values must follow the order of the question marks; id and deleted are
        // literals and take none. The row with id 1 is normally there already, so the conflict
        // branch does the work and leaves the id alone.
        s.customInsert(
            "INSERT INTO notification_preferences (id, sync_id, notifications_enabled, "
            "event_enabled, due_enabled, reminder_enabled, event_lead_minutes, "
            "due_primary_lead_minutes, due_additional_lead_minutes, reminder_lead_minutes, "
            "updated_at, deleted, version, last_writer_device_id) "
            "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?) "
            "ON CONFLICT(id) DO UPDATE SET sync_id = excluded.sync_id, "
            "notifications_enabled = excluded.notifications_enabled, "
            "event_enabled = excluded.event_enabled, due_enabled = excluded.due_enabled, "
            "reminder_enabled = excluded.reminder_enabled, "
            "event_lead_minutes = excluded.event_lead_minutes, "
            "due_primary_lead_minutes = excluded.due_primary_lead_minutes, "
            "due_additional_lead_minutes = excluded.due_additional_lead_minutes, "
            "reminder_lead_minutes = excluded.reminder_lead_minutes, "
            "updated_at = excluded.updated_at, deleted = 0, version = excluded.version, "
            "last_writer_device_id = excluded.last_writer_device_id",
            {stored.syncId, flag(stored.notificationsEnabled), flag(stored.eventEnabled),
             flag(stored.dueEnabled), flag(stored.reminderEnabled), stored.eventLeadMinutes,
             stored.duePrimaryLeadMinutes, formatLeadMinutesList(stored.dueAdditionalLeadMinutes),
             stored.reminderLeadMinutes, now.epochMillis(), stored.version,
             *stored.lastWriterDeviceId},
            {{kPreferencesTable, db::UpdateKind::update}});
        // Sends the list through its stored text form, so the caller gets the same list that a
        // later load would parse.
        stored.dueAdditionalLeadMinutes =
            parseLeadMinutesList(formatLeadMinutesList(stored.dueAdditionalLeadMinutes));
        return stored;
    });
    co_return co_await std::move(saving);
}

Task<void> NotificationSettingsRepository::recordOccurrences(
    std::vector<NotificationOccurrenceMarker> markers) {
    if (markers.empty()) {
        co_return;
    }
    const DateTime now = clock_();
    // A raw pointer: a shared one released on the worker would join the worker from itself.
    db::AppDatabase* db = db_.get();
    auto recording = db->transaction([db, now, markers = std::move(markers)](db::Session& s) {
        const std::string device = db::deviceId(s, *db);
        for (const NotificationOccurrenceMarker& m : markers) {
            // OR IGNORE leaves a conflicting row as it is, so a marker that a later pass records
            // again keeps its first fired_at.
            s.runInsert(
                "INSERT OR IGNORE INTO notification_occurrences (sync_id, thought_sync_id, "
                "occurrence_type, fire_at, fired_at, updated_at, deleted, version, "
                "last_writer_device_id) VALUES (?, ?, ?, ?, ?, ?, 0, 1, ?)",
                {m.key, m.thoughtSyncId, m.occurrenceType, m.fireAt.epochMillis(),
                 m.firedAt.epochMillis(), now.epochMillis(), device});
        }
        // One notice after the loop instead of one per row. The scheduler's own watch names other
        // tables, so recording does not set off another pass.
        s.notify({{kOccurrencesTable, db::UpdateKind::insert}});
    });
    co_await std::move(recording);
}

Task<std::set<std::string>> NotificationSettingsRepository::firedOccurrenceKeys(
    std::vector<std::string_view> keys) {
    if (keys.empty()) {
        co_return std::set<std::string>();
    }
    // Notes the slice sizes before keys is moved into the worker's task. With slices of 500, 1,200
    // keys give 500, 500 and 200.
    for (std::size_t start = 0; start < keys.size(); start += kKeySlice) {
        lookupSlices.push_back(std::min(kKeySlice, keys.size() - start));
    }
    // The keys are bound as they are, without copies: a pass looks up every planned key.
    auto selecting = db_->run([keys = std::move(keys)](db::Session& s) {
        std::set<std::string> fired;
        OwnedStatement stmt(nullptr, &sqlite3_finalize);
        std::size_t prepared = 0;
        for (std::size_t start = 0; start < keys.size(); start += kKeySlice) {
            const std::size_t end = std::min(keys.size(), start + kKeySlice);
            // The statement is rebuilt only when the number of placeholders changes. For 1,200
            // keys it is prepared twice: the second 500 reuse the first statement and the last 200
            // need their own. prepared starts at 0, so the first slice always prepares.
            if (end - start != prepared) {
                prepared = end - start;
                std::string sql =
                    "SELECT sync_id FROM notification_occurrences WHERE deleted = 0 AND sync_id "
                    "IN (";
                for (std::size_t i = 0; i < prepared; ++i) {
                    sql += i == 0 ? "?" : ", ?";
                }
                sql += ")";
                stmt = prepare(s, sql);
            }
            for (std::size_t i = start; i < end; ++i) {
                // Parameters count from 1. The length is passed because a view need not end in a
                // null character. SQLITE_STATIC tells SQLite not to copy, so the characters behind
                // the keys must stay alive until the bindings are cleared.
                sqlite3_bind_text(stmt.get(), static_cast<int>(i - start + 1), keys[i].data(),
                                  static_cast<int>(keys[i].size()), SQLITE_STATIC);
            }
            int rc = SQLITE_OK;
            while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
                if (sqlite3_column_type(stmt.get(), 0) == SQLITE_TEXT) {
                    const auto* text =
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
                    // Copied at once, since SQLite's text pointer is only valid until the next
                    // step or reset. The byte count is asked for after the text, so it fits the
                    // UTF-8 form.
                    fired.emplace(text,
                                  static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0)));
                }
            }
            // The loop also ends on an error; only SQLITE_DONE means that the whole slice was
            // read.
            if (rc != SQLITE_DONE) {
                throw db::SqliteException::fromHandle(s.handle(), rc);
            }
            // A statement must be reset before it can be bound again. Clearing the bindings then
            // drops the pointers into this slice's keys.
            sqlite3_reset(stmt.get());
            sqlite3_clear_bindings(stmt.get());
        }
        return fired;
    });
    co_return co_await std::move(selecting);
}

Task<void> NotificationSettingsRepository::pruneOccurrences(DateTime before) {
    // Removes the rows for good rather than marking them deleted. The comparison is strict, so an
    // occurrence fired exactly at the limit stays; a pruned key is no longer reported as fired.
    auto pruning =
        db_->customUpdate("DELETE FROM notification_occurrences WHERE fired_at < ?",
                          {before.epochMillis()}, {{kOccurrencesTable, db::UpdateKind::remove}});
    co_await std::move(pruning);
}

const Provider<std::shared_ptr<NotificationSettingsRepository>>
    notificationSettingsRepositoryProvider(
        [](Ref& ref) {
            return std::make_shared<NotificationSettingsRepository>(ref.watch(databaseProvider));
        },
        {.name = "notificationSettingsRepositoryProvider"});

}  // namespace kestrova::notifications
