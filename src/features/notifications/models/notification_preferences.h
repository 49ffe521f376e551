// NotificationPreferences: the one synchronised row of `notification_preferences` as a value (the
// master switch, a switch per kind and the lead times), its lenient row reading, and the text form
// of the additional deadline leads that the sync import shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/time/date_time.h"
#include "db/query/result_row.h"

namespace kestrova::notifications {

inline constexpr const char* kPreferencesSyncId = "__singleton__";

struct NotificationPreferences {
    std::string syncId = kPreferencesSyncId;
    bool notificationsEnabled = true;
    bool eventEnabled = true;
    bool dueEnabled = true;
    bool reminderEnabled = true;
    std::int64_t eventLeadMinutes = 30;
    std::int64_t duePrimaryLeadMinutes = 60;
    std::vector<std::int64_t> dueAdditionalLeadMinutes;
    std::int64_t reminderLeadMinutes = 0;
    DateTime updatedAt = DateTime::nowUtc();
    std::int64_t version = 1;
    std::optional<std::string> lastWriterDeviceId;

    static NotificationPreferences defaults(std::string deviceId);
    // Reads the row leniently: odd values give the column's default, never a failure.
    static NotificationPreferences fromRow(const db::ResultRow& row);
    // The switches and leads only; the sync fields take no part.
    static bool sameSettings(const NotificationPreferences& a, const NotificationPreferences& b);

    friend bool operator==(const NotificationPreferences&,
                           const NotificationPreferences&) = default;
};

// The optional replacements of NotificationPreferencesController::updatePreferences.
struct PreferencesChange {
    std::optional<bool> notificationsEnabled;
    std::optional<bool> eventEnabled;
    std::optional<bool> dueEnabled;
    std::optional<bool> reminderEnabled;
    std::optional<std::int64_t> eventLeadMinutes;
    std::optional<std::int64_t> duePrimaryLeadMinutes;
    std::optional<std::vector<std::int64_t>> dueAdditionalLeadMinutes;
    std::optional<std::int64_t> reminderLeadMinutes;
};
NotificationPreferences applyChange(NotificationPreferences p, const PreferencesChange& change);

// Negative values dropped, each once, largest first, joined by ",".
std::string formatLeadMinutesList(const std::vector<std::int64_t>& list);
std::vector<std::int64_t> parseLeadMinutesList(std::string_view text);
// A synced value: a list keeps its own order (first place of each value), a text is parsed.
std::vector<std::int64_t> leadMinutesListFromSyncValue(const nlohmann::json& value);
std::vector<std::int64_t> leadMinutesListFromSyncValue(const nlohmann::ordered_json& value);

// The lenient readings the row and the tap routing share.
bool readFlag(const db::SqlValue& value);
std::optional<std::int64_t> readInteger(const db::SqlValue& value);
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

}  // namespace kestrova::notifications
