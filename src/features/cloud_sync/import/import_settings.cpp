// The single settings rows ("user_settings", "notification_preferences") and the notification
// occurrences. Of the user settings only the background images and their opacities travel; the
// theme, the sign-in state and the prompt memory stay with the device.
#include <algorithm>
#include <array>

#include "core/text/whitespace.h"
#include "db/creation/schema_creation.h"
#include "db/tables/row_import_helpers.h"
#include "features/cloud_sync/import/import_pass.h"
#include "features/cloud_sync/import/import_values.h"
#include "features/cloud_sync/import/sync_merge_rule.h"
#include "features/cloud_sync/models/import_value_readers.h"
#include "features/notifications/models/notification_preferences.h"

namespace kestrova::cloud_sync {
namespace {

using db::toSqlValue;

constexpr std::array<std::pair<const char*, const char*>, 6> kBackgrounds = {{
    {"creativeBackground", "creative_background"},
    {"professionalBackground", "professional_background"},
    {"etherealBackground", "ethereal_background"},
    {"industrialBackground", "industrial_background"},
    {"snowfallBackground", "snowfall_background"},
    {"midnightBackground", "midnight_background"},
}};

constexpr std::int64_t kDefaultSwitch = 1;

}  // namespace

std::string encodeDueAdditionalLeadMinutes(const Json& value) {
    return notifications::formatLeadMinutesList(notifications::leadMinutesListFromSyncValue(value));
}

void ImportPass::importUserSettings(const SyncRow& row) {
    if (row.deleted) {
        return;
    }
    const RowBasics basics = rowBasics(row);
    db::ColumnMap c;
    for (const auto& [key, column] : kBackgrounds) {
        c.add(column, toSqlValue(db::bytesFromPayload(dataValue(row.data, key))));
        const std::string opacityKey = std::string(key) + "Opacity";
        c.add(std::string(column) + "_opacity", readReal(row.data, opacityKey).value_or(0.3));
    }
    c.add("updated_at", toSqlValue(basics.updatedAt));
    c.add("version", basics.version);
    c.add("last_writer_device_id", toSqlValue(basics.writer));

    const auto& t = tables_.userSettings();
    db::SelectOptions newest;
    newest.orderBy = {t.updatedAt.desc(), t.version.desc(), t.id.desc()};
    newest.limit = 1;
    db::SelectOptions singleton = newest;
    singleton.where = t.syncId.equals(std::string(kSingletonRowId));
    auto rows = session_.select(t, singleton);
    const bool relabel = rows.empty();
    if (rows.empty()) {
        rows = session_.select(t, newest);
    }
    if (rows.empty()) {
        c.add("sync_id", std::string(kSingletonRowId));
        session_.insert(t, c);
        return;
    }
    const db::UserSetting& local = rows.front();
    const bool accepted =
        isForced(row) || shouldAcceptIncomingVersion(
                             true, basics.writer, basics.updatedAt, basics.version,
                             normalizedWriterId(local.lastWriterDeviceId), local.updatedAt.toUtc(),
                             std::max<std::int64_t>(local.version, 1), row.tableName);
    if (!accepted) {
        return;
    }
    if (relabel) {
        c.add("sync_id", std::string(kSingletonRowId));
    }
    session_.update(t, c, t.id.equals(local.id));
}

void ImportPass::importNotificationPreferences(const SyncRow& row) {
    db::createNotificationTables(session_);
    if (row.deleted) {
        return;
    }
    const RowBasics basics = rowBasics(row);
    const Json& data = row.data;
    // An older sender that does not know a switch leaves it at the schema's default: on.
    const auto switchValue = [&](std::string_view key) -> std::int64_t {
        return hasKey(data, key) && !dataValue(data, key).is_null()
                   ? (boolOrFalse(dataValue(data, key)) ? 1 : 0)
                   : kDefaultSwitch;
    };
    const std::vector<db::SqlValue> settings = {
        switchValue("notificationsEnabled"),
        switchValue("eventEnabled"),
        switchValue("dueEnabled"),
        switchValue("reminderEnabled"),
        intOrDefault(dataValue(data, "eventLeadMinutes"), 30),
        intOrDefault(dataValue(data, "duePrimaryLeadMinutes"), 60),
        encodeDueAdditionalLeadMinutes(dataValue(data, "dueAdditionalLeadMinutes")),
        intOrDefault(dataValue(data, "reminderLeadMinutes"), 0),
    };
    const std::string columns =
        "notifications_enabled, event_enabled, due_enabled, reminder_enabled, "
        "event_lead_minutes, due_primary_lead_minutes, due_additional_lead_minutes, "
        "reminder_lead_minutes";
    auto local = session_.select(
        std::string_view("SELECT id, sync_id, version, updated_at, last_writer_device_id FROM "
                         "notification_preferences WHERE sync_id = ? LIMIT 1"),
        {std::string(kSingletonRowId)});
    if (local.empty()) {
        local = session_.select(std::string_view(
            "SELECT id, sync_id, version, updated_at, last_writer_device_id FROM "
            "notification_preferences ORDER BY updated_at DESC, version DESC, id DESC LIMIT 1"));
    }
    std::vector<db::SqlValue> args = settings;
    args.insert(args.end(), {basics.updatedMillis, basics.version, toSqlValue(basics.writer)});
    if (local.empty()) {
        args.insert(args.begin(), std::string(kSingletonRowId));
        session_.runInsert("INSERT INTO notification_preferences (id, sync_id, " + columns +
                               ", updated_at, deleted, version, last_writer_device_id) VALUES "
                               "(1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
                           args);
        return;
    }
    if (!shouldApplyOverRawRow(row, local.front(), basics.writer, basics.version,
                               options_.forcedRowKeys)) {
        return;
    }
    const std::int64_t localId = intOrDefault(local.front()["id"], 1);
    args.emplace_back(localId);
    session_.runUpdate(
        "UPDATE notification_preferences SET sync_id = '__singleton__', "
        "notifications_enabled = ?, event_enabled = ?, due_enabled = ?, reminder_enabled = ?, "
        "event_lead_minutes = ?, due_primary_lead_minutes = ?, due_additional_lead_minutes = ?, "
        "reminder_lead_minutes = ?, updated_at = ?, deleted = 0, version = ?, "
        "last_writer_device_id = ? WHERE id = ?",
        args);
}

void ImportPass::importNotificationOccurrence(const SyncRow& row) {
    db::createNotificationTables(session_);
    const RowBasics basics = rowBasics(row);
    const Json& data = row.data;
    const std::string noteSyncId = readText(data, "thoughtSyncId").value_or("");
    const std::string type = readText(data, "occurrenceType").value_or("reminder");
    const std::int64_t fireAt =
        readUtcTime(dataValue(data, "fireAt"), basics.updatedAt).epochMillis();
    const std::int64_t firedAt =
        readUtcTime(dataValue(data, "firedAt"), basics.updatedAt).epochMillis();
    const auto local =
        session_.select(std::string_view("SELECT version, updated_at, last_writer_device_id FROM "
                                         "notification_occurrences WHERE sync_id = ? LIMIT 1"),
                        {row.rowId});
    std::vector<db::SqlValue> args = {noteSyncId,
                                      type,
                                      fireAt,
                                      firedAt,
                                      basics.updatedMillis,
                                      std::int64_t{row.deleted ? 1 : 0},
                                      basics.version,
                                      toSqlValue(basics.writer),
                                      row.rowId};
    if (local.empty()) {
        session_.runInsert(
            "INSERT INTO notification_occurrences (thought_sync_id, occurrence_type, fire_at, "
            "fired_at, updated_at, deleted, version, last_writer_device_id, sync_id) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?)",
            args);
        return;
    }
    if (!shouldApplyOverRawRow(row, local.front(), basics.writer, basics.version,
                               options_.forcedRowKeys)) {
        return;
    }
    session_.runUpdate(
        "UPDATE notification_occurrences SET thought_sync_id = ?, occurrence_type = ?, "
        "fire_at = ?, fired_at = ?, updated_at = ?, deleted = ?, version = ?, "
        "last_writer_device_id = ? WHERE sync_id = ?",
        args);
}

}  // namespace kestrova::cloud_sync
