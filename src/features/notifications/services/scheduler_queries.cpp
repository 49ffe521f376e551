// The scheduler's reads and writes of notes: the one notes query of a pass (sensitivity decided
// inside it, so no text of a sensitive note leaves the database), the clearing of fired
// reminders, and the recall notifications whose note became sensitive.
#include <sqlite3.h>

#include <map>
#include <memory>

#include "db/app_database.h"
#include "db/query/errors.h"
#include "db/query/memory_map.h"
#include "db/query/row_cursor.h"
#include "db/tables/sync_metadata.h"
#include "features/notifications/logic/notification_texts.h"
#include "features/notifications/logic/recall_payload.h"
#include "features/notifications/services/local_notifications_scheduler.h"
#include "features/notifications/services/notification_settings_repository.h"
#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::notifications {

namespace {

// Makes the inside of an SQL IN list: 3 gives "?, ?, ?" and 0 gives an empty text. Just the count
// enters the SQL, so the caller has to bind exactly that many values.
std::string placeholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += i == 0 ? "?" : ", ?";
    }
    return out;
}

// The pass's columns by position (the order of schedulableThoughtsSql).
enum Column {
    // Numbered from 0, as SQLite numbers result columns. mapThoughtRow reads by these numbers, so
    // a column added to or moved in the outer SELECT has to change place here too.
    cId,
    cSyncId,
    cStatus,
    cDue,
    cStart,
    cReminder,
    cSensitive,
    cTitle,
    cPreview,
    cContext
};

std::optional<std::string> textOrNone(sqlite3_stmt* stmt, int i) {
    // The type is tested first because sqlite3_column_text would turn a number into text instead
    // of refusing it.
    if (sqlite3_column_type(stmt, i) != SQLITE_TEXT) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    // The length comes from SQLite and not from a terminator, so a zero byte inside the text does
    // not cut it short. The copy is needed because the pointer holds only until the statement
    // steps on or is finalized.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
}

// Chooses by how the value is stored: NULL is no date, an integer is read as an epoch number, and
// the rest goes to readDate. An integer out of range becomes "no date", so one bad row does not
// end the whole pass.
std::optional<DateTime> dateOf(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
            try {
                return dateFromEpochNumber(sqlite3_column_int64(stmt, i));
            } catch (const std::out_of_range&) {
                return std::nullopt;
            }
        default:
            return readDate(db::columnValue(stmt, i));
    }
}

std::optional<std::int64_t> integerOf(sqlite3_stmt* stmt, int i) {
    if (sqlite3_column_type(stmt, i) == SQLITE_INTEGER) {
        return sqlite3_column_int64(stmt, i);
    }
    return readInteger(db::columnValue(stmt, i));
}

// Read straight from the statement on the worker: a pass reads every dated note, and rows
// collected by label first cost more than the query itself.
void mapThoughtRow(sqlite3_stmt* stmt, SchedulableThought& note) {
    note.id = integerOf(stmt, cId).value_or(0);
    note.syncId = textOrNone(stmt, cSyncId);
    note.title = textOrNone(stmt, cTitle);
    note.preview = textOrNone(stmt, cPreview);
    // A status that is not text leaves the field as the new SchedulableThought had it.
    if (auto status = textOrNone(stmt, cStatus)) {
        note.status = std::move(*status);
    }
    note.dueDate = dateOf(stmt, cDue);
    note.startDate = dateOf(stmt, cStart);
    note.reminderAt = dateOf(stmt, cReminder);
    if (auto context = textOrNone(stmt, cContext)) {
        // Trims both ends: "  call Ann \n" has first 2 and last 9, so 8 characters are kept, "call
        // Ann". A context of nothing but whitespace has no first position and becomes an empty
        // string, since substr from npos would throw.
        const auto first = context->find_first_not_of(" \t\r\n");
        const auto last = context->find_last_not_of(" \t\r\n");
        note.reminderContext =
            first == std::string::npos ? std::string() : context->substr(first, last - first + 1);
    }
    // Unreadable counts as sensitive: hiding too much is the safe side.
    const auto sensitive = integerOf(stmt, cSensitive);
    note.sensitive = !sensitive || *sensitive != 0;
}

std::vector<SchedulableThought> readSchedulableThoughts(db::Session& s, std::size_t expected) {
    const std::string& sql = schedulableThoughtsSql();
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(s.handle(), sql.c_str(), -1, &raw, nullptr);
    // Owns the statement before the result is checked, so it is finalized on the throwing paths as
    // well. When preparing failed the pointer is null, which sqlite3_finalize accepts.
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
    if (prepared != SQLITE_OK) {
        throw db::SqliteException::fromHandle(s.handle(), prepared, sql);
    }
    std::vector<SchedulableThought> notes;
    notes.reserve(expected);
    int rc = SQLITE_OK;
    // The row is added first and filled in place, so no finished note has to be moved into the
    // list.
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        mapThoughtRow(raw, notes.emplace_back());
    }
    // SQLITE_DONE alone means the rows ran out. Without this check a read broken off halfway would
    // pass for a complete, shorter list of notes.
    if (rc != SQLITE_DONE) {
        throw db::SqliteException::fromHandle(s.handle(), rc, sql);
    }
    return notes;
}

}  // namespace

// The inner SELECT works out `sensitive` once per note, under a name the three CASE expressions of
// the outer one can use. A note qualifies if it is neither deleted nor archived, has a sync id and
// carries at least one of the three dates. The text is built on the first call and lives until the
// program ends, so the reference stays valid.
const std::string& schedulableThoughtsSql() {
    static const std::string sql =
        "SELECT id, sync_id, status, due_date, start_date, reminder_at, sensitive, "
        "CASE WHEN sensitive THEN NULL ELSE title END AS title, "
        "CASE WHEN sensitive THEN NULL ELSE preview END AS preview, "
        "CASE WHEN sensitive THEN NULL ELSE reminder_context END AS reminder_context "
        "FROM (SELECT id, sync_id, title, preview, status, due_date, start_date, reminder_at, "
        "reminder_context, (is_sensitive = 1 OR " +
        sensitive::sensitiveRiverMembershipSql("river_id") +
        ") AS sensitive FROM thoughts WHERE deleted = 0 AND archived = 0 AND sync_id IS NOT NULL "
        "AND (start_date IS NOT NULL OR due_date IS NOT NULL OR reminder_at IS NOT NULL))";
    return sql;
}

Task<std::vector<SchedulableThought>> LocalNotificationsScheduler::loadSchedulableThoughts() {
    // Room for as many notes as the last pass read, so the list is not grown row by row.
    const std::size_t expected = lastNoteCount_;
    // The worker gets the count by value and nothing of the scheduler itself; lastNoteCount_ is
    // written after the await, outside the lambda.
    auto reading = deps_.database->run([expected](db::Session& s) {
        // Every live note's row is read: its pages are let go after.
        const db::MappedPagesRelease release(s);
        return readSchedulableThoughts(s, expected);
    });
    std::vector<SchedulableThought> notes = co_await std::move(reading);
    // Leaves an eighth to spare: 800 notes read now reserve room for 900 next time. It is a hint,
    // and a longer list still grows.
    lastNoteCount_ = notes.size() + notes.size() / 8;
    co_return notes;
}

// Rebuilds the occurrence key of every reminder that is due, asks the settings repository which of
// them are recorded, and empties the reminder of those notes. The key contains the fire time, so
// reminderLeadMinutes must be the lead the occurrence was recorded with; with another one the key
// is not found and the reminder stays.
Task<void> LocalNotificationsScheduler::clearFiredReminders(
    DateTime current, std::int64_t reminderLeadMinutes,
    const std::vector<SchedulableThought>& notes) {
    const DateTime cutoff = current - std::chrono::seconds(300);
    std::map<std::string, std::int64_t> noteOfKey;
    for (const SchedulableThought& note : notes) {
        // A reminder has to be at least 300 seconds old. At 12:00:00 the cutoff is 11:55:00: a
        // reminder of 11:55:00 goes on, one of 11:55:01 waits for a later pass.
        if (!note.syncId || note.syncId->empty() || !note.reminderAt ||
            note.reminderAt->isAfter(cutoff)) {
            continue;
        }
        // A fire time that cannot be represented skips this one note; the others are still
        // checked.
        try {
            noteOfKey.emplace(occurrenceKey(*note.syncId, "reminder",
                                            reminderFireAt(*note.reminderAt, reminderLeadMinutes)),
                              note.id);
        } catch (const std::out_of_range&) {
        }
    }
    if (noteOfKey.empty()) {
        co_return;
    }
    // These views point into the map's own keys, so noteOfKey must stay alive and unchanged until
    // the lookup has finished.
    std::vector<std::string_view> keys;
    for (const auto& [key, id] : noteOfKey) {
        keys.push_back(key);
    }
    const std::set<std::string> fired =
        co_await deps_.settings->firedOccurrenceKeys(std::move(keys));
    std::set<std::int64_t> ids;
    for (const std::string& key : fired) {
        ids.insert(noteOfKey.at(key));
    }
    if (ids.empty()) {
        co_return;
    }
    const std::vector<std::int64_t> list(ids.begin(), ids.end());
    // A raw pointer: a shared one released on the worker would join the worker from itself.
    db::AppDatabase* db = deps_.database.get();
    // The ids, cutoff and time are copied into the lambda, and all slices run in one transaction.
    // With 1200 ids the loop covers 0 to 499, 500 to 999 and 1000 to 1199, the last with 200
    // placeholders.
    auto clearing = db->transaction([db, list, cutoff, current](db::Session& s) {
        const std::string device = db::deviceId(s, *db);
        for (std::size_t start = 0; start < list.size(); start += kKeySlice) {
            const std::size_t end = std::min(list.size(), start + kKeySlice);
            // The order must follow the question marks below: updated_at, device, cutoff, then the
            // ids.
            std::vector<db::SqlValue> args{db::toSqlValue(current), device, db::toSqlValue(cutoff)};
            for (std::size_t i = start; i < end; ++i) {
                args.emplace_back(list[i]);
            }
            // The conditions are tested again because the note may have changed since the pass
            // read it: a reminder moved past the cutoff in the meantime is kept.
            s.customUpdate(
                "UPDATE thoughts SET reminder_at = NULL, reminder_context = NULL, "
                "updated_at = ?, version = version + 1, last_writer_device_id = ? "
                "WHERE deleted = 0 AND reminder_at IS NOT NULL AND reminder_at <= ? AND id IN (" +
                    placeholders(end - start) + ")",
                args, {{"thoughts", db::UpdateKind::update}});
        }
    });
    co_await std::move(clearing);
}

// Groups the pending notifications by recall entry, since several may belong to one, then finds
// all entries with a sensitive note in a single query and cancels their notifications. A payload
// that does not parse is left alone.
Task<void> LocalNotificationsScheduler::cancelSensitiveRecallNotifications(
    std::vector<services::PendingNotification> pendingRecalls) {
    std::map<std::int64_t, std::vector<int>> idsOfEntry;
    for (const services::PendingNotification& n : pendingRecalls) {
        if (const auto payload = parseRecallPayload(n.payload.value_or(""))) {
            idsOfEntry[payload->entryId].push_back(n.id);
        }
    }
    if (idsOfEntry.empty()) {
        co_return;
    }
    std::vector<db::SqlValue> args;
    for (const auto& [entry, ids] : idsOfEntry) {
        args.emplace_back(entry);
    }
    // The text has to be built before args is moved into customSelect, because it needs their
    // count.
    const std::string sql =
        "SELECT rhe.id AS id FROM recall_history_entries rhe JOIN thoughts t ON t.id = "
        "rhe.thought_id WHERE rhe.id IN (" +
        placeholders(args.size()) + ") AND (t.is_sensitive = 1 OR " +
        sensitive::sensitiveRiverMembershipSql("t.river_id") + ")";
    auto selecting = deps_.database->customSelect(sql, std::move(args));
    for (const db::ResultRow& row : co_await std::move(selecting)) {
        const auto entry = readInteger(row["id"]);
        if (!entry || !idsOfEntry.contains(*entry)) {
            continue;
        }
        for (const int id : idsOfEntry.at(*entry)) {
            co_await deps_.client->cancel(id);
        }
    }
}

}  // namespace kestrova::notifications
