#include "features/cloud_sync/export/sync_raw_exports.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>

#include "core/text/base64.h"
#include "core/text/whitespace.h"
#include "db/query/session.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {

namespace {

constexpr std::int64_t kMaxEpochMillis = 8'640'000'000'000'000;

enum class Reading { stored, integer, boolean, time, leadList };

struct Column {
    const char* key;
    const char* column;
    Reading reading = Reading::stored;
    std::int64_t fallback = 0;
};

struct RawTable {
    const char* name;
    bool singleton;
    std::vector<Column> columns;
};

const std::vector<RawTable>& rawTables() {
    static const std::vector<RawTable> tables = [] {
        std::vector<RawTable> t;
        t.push_back(
            {"notification_preferences",
             true,
             {{"notificationsEnabled", "notifications_enabled", Reading::boolean},
              {"eventEnabled", "event_enabled", Reading::boolean},
              {"dueEnabled", "due_enabled", Reading::boolean},
              {"reminderEnabled", "reminder_enabled", Reading::boolean},
              {"eventLeadMinutes", "event_lead_minutes", Reading::integer, 30},
              {"duePrimaryLeadMinutes", "due_primary_lead_minutes", Reading::integer, 60},
              {"dueAdditionalLeadMinutes", "due_additional_lead_minutes", Reading::leadList},
              {"reminderLeadMinutes", "reminder_lead_minutes", Reading::integer, 0}}});
        t.push_back({"notification_occurrences",
                     false,
                     {{"thoughtSyncId", "thought_sync_id"},
                      {"occurrenceType", "occurrence_type"},
                      {"fireAt", "fire_at", Reading::time},
                      {"firedAt", "fired_at", Reading::time}}});
        RawTable themes{
            "custom_themes", false, {{"name", "name"}, {"baseThemeName", "base_theme_name"}}};
        for (const auto& [key, column] : std::vector<std::pair<const char*, const char*>>{
                 {"noteColor", "note_color"},
                 {"taskColor", "task_color"},
                 {"newThoughtOutlineColor", "new_thought_outline_color"},
                 {"projectColor", "project_color"},
                 {"eventColor", "event_color"},
                 {"checkboxColor", "checkbox_color"},
                 {"linkColor", "link_color"},
                 {"primaryColor", "primary_color"},
                 {"secondaryColor", "secondary_color"},
                 {"accentColor", "accent_color"},
                 {"backgroundColor", "background_color"},
                 {"editorSurfaceColor", "editor_surface_color"},
                 {"surfaceColor", "surface_color"},
                 {"textColor", "text_color"},
                 {"heading1Color", "heading_1_color"},
                 {"heading2Color", "heading_2_color"},
                 {"heading3Color", "heading_3_color"},
                 {"heading4Color", "heading_4_color"},
                 {"heading5Color", "heading_5_color"},
                 {"heading6Color", "heading_6_color"},
                 {"boldColor", "bold_color"},
                 {"italicColor", "italic_color"},
                 {"listColor", "list_color"},
                 {"bulletListColor", "bullet_list_color"},
                 {"numberedListColor", "numbered_list_color"}}) {
            themes.columns.push_back({key, column});
        }
        themes.columns.push_back(
            {"overrideAutoContrast", "override_auto_contrast", Reading::boolean});
        themes.columns.push_back({"createdAt", "created_at", Reading::time});
        t.push_back(std::move(themes));
        RawTable metrics{"recap_daily_thought_metrics",
                         false,
                         {{"dayKey", "day_key"},
                          {"deviceId", "device_id"},
                          {"thoughtSyncId", "thought_sync_id"},
                          {"riverSyncId", "river_sync_id"}}};
        for (const auto& [key, column] : std::vector<std::pair<const char*, const char*>>{
                 {"wordsAdded", "words_added"},
                 {"wordsDeleted", "words_deleted"},
                 {"checkboxesChecked", "checkboxes_checked"},
                 {"checkboxesUnchecked", "checkboxes_unchecked"},
                 {"readMs", "read_ms"},
                 {"openCount", "open_count"},
                 {"editCount", "edit_count"},
                 {"thoughtCreatedCount", "thought_created_count"},
                 {"thoughtDeletedCount", "thought_deleted_count"},
                 {"thoughtArchivedCount", "thought_archived_count"},
                 {"thoughtUnarchivedCount", "thought_unarchived_count"},
                 {"tzOffsetMinutes", "tz_offset_minutes"}}) {
            metrics.columns.push_back({key, column, Reading::integer, 0});
        }
        t.push_back(std::move(metrics));
        t.push_back({"recap_cards",
                     false,
                     {{"periodType", "period_type"},
                      {"periodStartDay", "period_start_day"},
                      {"periodEndDay", "period_end_day"},
                      {"statsJson", "stats_json"},
                      {"highlightsJson", "highlights_json"},
                      {"quality", "quality"},
                      {"sourceMode", "source_mode"},
                      {"generatedAtEpoch", "generated_at", Reading::integer, 0},
                      {"viewedAtEpoch", "viewed_at"}}});
        return t;
    }();
    return tables;
}

Json storedValue(const db::SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return *d;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    return nullptr;
}

// A millisecond time as UTC; the current time when the column holds none. Out of range fails
// the export rather than sending a wrong time.
DateTime timeReading(const db::SqlValue& value) {
    const std::int64_t millis = rawIntegerReading(value).value_or(DateTime::nowUtc().epochMillis());
    if (millis > kMaxEpochMillis || millis < -kMaxEpochMillis) {
        throw SyncFormatException("Time out of range: " + std::to_string(millis));
    }
    const auto time = DateTime::tryFromMillis(millis, true);
    if (!time) {
        throw SyncFormatException("Time out of range: " + std::to_string(millis));
    }
    return *time;
}

std::optional<std::string> writerOf(const db::SqlValue& value) {
    if (std::holds_alternative<std::nullptr_t>(value)) {
        return std::nullopt;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    throw SyncFormatException("last_writer_device_id is not a text");
}

std::string columnsOf(const RawTable& table) {
    std::string sql = "sync_id, updated_at, deleted, version, last_writer_device_id";
    for (const auto& c : table.columns) {
        sql += std::string(", ") + c.column;
    }
    return sql;
}

void addRawTable(db::Session& session, const RawTable& table, const std::optional<DateTime>& since,
                 std::vector<SyncRow>& out) {
    std::vector<db::ResultRow> rows;
    const std::string select = "SELECT " + columnsOf(table) + " FROM " + table.name;
    try {
        if (table.singleton) {
            // The one live row: a deleted preferences row never goes up as the current one.
            const std::string newest = " ORDER BY updated_at DESC, version DESC, id DESC LIMIT 1";
            rows = since
                       ? session.select(select + " WHERE deleted = 0 AND updated_at >= ?" + newest,
                                        {since->epochMillis()})
                       : session.select(select + " WHERE deleted = 0" + newest);
        } else {
            rows = since ? session.select(select + " WHERE updated_at >= ?", {since->epochMillis()})
                         : session.select(select);
        }
    } catch (const std::exception&) {
        return;  // not created on this device yet
    }
    for (const auto& r : rows) {
        std::string rowId;
        if (table.singleton) {
            rowId = std::string(kSingletonRowId);
        } else {
            const auto* id = std::get_if<std::string>(&r.value(0));
            if (id == nullptr) {
                if (std::holds_alternative<std::nullptr_t>(r.value(0))) {
                    continue;
                }
                throw SyncFormatException(std::string("sync_id of ") + table.name +
                                          " is not a text");
            }
            if (id->empty()) {
                continue;
            }
            rowId = *id;
        }
        Json data = Json::object();
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const Column& c = table.columns[i];
            const db::SqlValue& v = r.value(static_cast<int>(5 + i));
            switch (c.reading) {
                case Reading::stored:
                    data[c.key] = storedValue(v);
                    break;
                case Reading::integer:
                    data[c.key] = rawIntegerReading(v).value_or(c.fallback);
                    break;
                case Reading::boolean:
                    data[c.key] = rawBooleanReading(v);
                    break;
                case Reading::time:
                    data[c.key] = syncTimeText(timeReading(v));
                    break;
                case Reading::leadList:
                    data[c.key] = dueAdditionalLeadList(v);
                    break;
            }
        }
        out.emplace_back(table.name, rowId, std::move(data), timeReading(r.value(1)),
                         rawBooleanReading(r.value(2)), rawIntegerReading(r.value(3)).value_or(1),
                         writerOf(r.value(4)));
    }
}

constexpr std::array<std::pair<const char*, const char*>, 6> kBackgrounds = {{
    {"creativeBackground", "creative_background"},
    {"professionalBackground", "professional_background"},
    {"etherealBackground", "ethereal_background"},
    {"industrialBackground", "industrial_background"},
    {"snowfallBackground", "snowfall_background"},
    {"midnightBackground", "midnight_background"},
}};

// The newest settings row; its times are whole seconds like every typed row.
void addUserSettings(db::Session& session, const std::optional<DateTime>& since,
                     std::vector<SyncRow>& out) {
    std::string columns = "updated_at, version, last_writer_device_id, theme_name";
    for (const auto& [key, column] : kBackgrounds) {
        columns += std::string(", ") + column + ", " + column + "_opacity";
    }
    std::vector<db::ResultRow> rows;
    try {
        rows = session.select("SELECT " + columns +
                              " FROM user_settings ORDER BY updated_at DESC, version DESC, id "
                              "DESC LIMIT 1");
    } catch (const std::exception&) {
        return;
    }
    if (rows.empty()) {
        return;
    }
    const auto& r = rows.front();
    const auto seconds = rawIntegerReading(r.value(0)).value_or(0);
    const DateTime updated = DateTime::fromSeconds(seconds, true);
    if (since &&
        seconds < since->epochMillis() / 1000 - (since->epochMillis() % 1000 < 0 ? 1 : 0)) {
        return;
    }
    Json data = Json::object();
    data["themeName"] = storedValue(r.value(3));
    int index = 4;
    for (const auto& [key, column] : kBackgrounds) {
        const auto* blob = std::get_if<std::vector<std::uint8_t>>(&r.value(index));
        data[key] = blob != nullptr && !blob->empty() ? Json(text::base64Encode(*blob)) : Json();
        const db::SqlValue& opacity = r.value(index + 1);
        double value = 0.3;
        if (const auto* d = std::get_if<double>(&opacity)) {
            value = *d;
        } else if (const auto* i = std::get_if<std::int64_t>(&opacity)) {
            value = static_cast<double>(*i);
        }
        data[std::string(key) + "Opacity"] = value;
        index += 2;
    }
    out.emplace_back("user_settings", std::string(kSingletonRowId), std::move(data), updated, false,
                     rawIntegerReading(r.value(1)).value_or(1), writerOf(r.value(2)));
}

}  // namespace

std::optional<std::int64_t> rawIntegerReading(const db::SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return static_cast<std::int64_t>(*d);
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return parseDecimalInt(*s);
    }
    return std::nullopt;
}

bool rawBooleanReading(const db::SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i != 0;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return *d != 0;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        std::string lower = *s;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower == "1" || lower == "true";
    }
    return false;
}

Json dueAdditionalLeadList(const db::SqlValue& value) {
    std::vector<std::int64_t> minutes;
    if (const auto* s = std::get_if<std::string>(&value)) {
        std::string_view rest = text::trim(*s);
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            if (const auto n = parseDecimalInt(std::string(text::trim(rest.substr(0, comma))));
                n && *n >= 0) {
                minutes.push_back(*n);
            }
            if (comma == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(comma + 1);
        }
    }
    std::sort(minutes.begin(), minutes.end(), std::greater<>());
    minutes.erase(std::unique(minutes.begin(), minutes.end()), minutes.end());
    Json list = Json::array();
    for (const std::int64_t m : minutes) {
        list.push_back(m);
    }
    return list;
}

std::vector<SyncRow> exportSettingsAndRecapRows(
    db::Session& session, const std::optional<DateTime>& since,
    const std::function<bool(const std::string&)>& includes) {
    std::vector<SyncRow> out;
    if (includes("user_settings")) {
        addUserSettings(session, since, out);
    }
    for (const auto& table : rawTables()) {
        if (includes(table.name)) {
            addRawTable(session, table, since, out);
        }
    }
    return out;
}

}  // namespace kestrova::cloud_sync
