// The scheduler's reads and writes of notes: the one notes query of a pass (sensitivity decided
// inside it, so no text of a sensitive note leaves the database), the clearing of fired
// reminders, and the recall notifications whose note became sensitive.
#include <map>

#include "db/app_database.h"
#include "db/tables/sync_metadata.h"
#include "features/notifications/logic/notification_texts.h"
#include "features/notifications/logic/recall_payload.h"
#include "features/notifications/services/local_notifications_scheduler.h"
#include "features/notifications/services/notification_settings_repository.h"
#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::notifications {

namespace {

std::string placeholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += i == 0 ? "?" : ", ?";
    }
    return out;
}

std::optional<std::string> textOrNone(const db::SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    return std::nullopt;
}

SchedulableThought mapThoughtRow(const db::ResultRow& row) {
    SchedulableThought note;
    note.id = readInteger(row["id"]).value_or(0);
    note.syncId = textOrNone(row["sync_id"]);
    note.title = textOrNone(row["title"]);
    note.preview = textOrNone(row["preview"]);
    note.status = textOrNone(row["status"]).value_or("open");
    note.dueDate = readDate(row["due_date"]);
    note.startDate = readDate(row["start_date"]);
    note.reminderAt = readDate(row["reminder_at"]);
    if (auto context = textOrNone(row["reminder_context"])) {
        const auto first = context->find_first_not_of(" \t\r\n");
        const auto last = context->find_last_not_of(" \t\r\n");
        note.reminderContext =
            first == std::string::npos ? std::string() : context->substr(first, last - first + 1);
    }
    // Unreadable counts as sensitive: hiding too much is the safe side.
    const auto sensitive = readInteger(row["sensitive"]);
    note.sensitive = !sensitive || *sensitive != 0;
    return note;
}

}  // namespace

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
    // Its own statement: the defaulted argument list in the await would be freed twice (g++ 12).
    auto selecting = deps_.database->customSelect(schedulableThoughtsSql());
    const std::vector<db::ResultRow> rows = co_await std::move(selecting);
    std::vector<SchedulableThought> notes;
    notes.reserve(rows.size());
    for (const db::ResultRow& row : rows) {
        notes.push_back(mapThoughtRow(row));
    }
    co_return notes;
}

Task<void> LocalNotificationsScheduler::clearFiredReminders(
    DateTime current, std::int64_t reminderLeadMinutes,
    const std::vector<SchedulableThought>& notes) {
    const DateTime cutoff = current - std::chrono::seconds(300);
    std::map<std::string, std::int64_t> noteOfKey;
    for (const SchedulableThought& note : notes) {
        if (!note.syncId || note.syncId->empty() || !note.reminderAt ||
            note.reminderAt->isAfter(cutoff)) {
            continue;
        }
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
    std::set<std::string> keys;
    for (const auto& [key, id] : noteOfKey) {
        keys.insert(key);
    }
    const std::set<std::string> fired = co_await deps_.settings->firedOccurrenceKeys(keys);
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
    auto clearing = db->transaction([db, list, cutoff, current](db::Session& s) {
        const std::string device = db::deviceId(s, *db);
        for (std::size_t start = 0; start < list.size(); start += kKeySlice) {
            const std::size_t end = std::min(list.size(), start + kKeySlice);
            std::vector<db::SqlValue> args{db::toSqlValue(current), device, db::toSqlValue(cutoff)};
            for (std::size_t i = start; i < end; ++i) {
                args.emplace_back(list[i]);
            }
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
