#include "features/notifications/models/notification_preferences.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace kestrova::notifications {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && space(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::int64_t integerOr(const db::ResultRow& row, std::string_view column, std::int64_t fallback) {
    return readInteger(row[column]).value_or(fallback);
}

std::optional<std::string> textOf(const db::SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return std::to_string(*d);
    }
    return std::nullopt;
}

std::vector<std::int64_t> sortedUnique(std::vector<std::int64_t> list) {
    std::erase_if(list, [](std::int64_t m) { return m < 0; });
    std::sort(list.begin(), list.end(), std::greater<>());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

}  // namespace

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool readFlag(const db::SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i != 0;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return *d != 0;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        const std::string lower = asciiLower(trimmed(*s));
        return lower == "1" || lower == "true";
    }
    return false;
}

std::optional<std::int64_t> readInteger(const db::SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // Beyond the 64-bit range there is no integer to truncate to.
        if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(std::trunc(*d));
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return parseDecimalInteger(*s);
    }
    return std::nullopt;
}

NotificationPreferences NotificationPreferences::defaults(std::string deviceId) {
    NotificationPreferences p;
    p.updatedAt = DateTime::nowUtc();
    p.lastWriterDeviceId = std::move(deviceId);
    return p;
}

NotificationPreferences NotificationPreferences::fromRow(const db::ResultRow& row) {
    NotificationPreferences p;
    p.syncId = textOf(row["sync_id"]).value_or(kPreferencesSyncId);
    p.notificationsEnabled = readFlag(row["notifications_enabled"]);
    p.eventEnabled = readFlag(row["event_enabled"]);
    p.dueEnabled = readFlag(row["due_enabled"]);
    p.reminderEnabled = readFlag(row["reminder_enabled"]);
    p.eventLeadMinutes = integerOr(row, "event_lead_minutes", 30);
    p.duePrimaryLeadMinutes = integerOr(row, "due_primary_lead_minutes", 60);
    p.reminderLeadMinutes = integerOr(row, "reminder_lead_minutes", 0);
    p.version = integerOr(row, "version", 1);
    p.dueAdditionalLeadMinutes =
        parseLeadMinutesList(textOf(row["due_additional_lead_minutes"]).value_or(""));
    // A synced value out of the date range is clamped: one bad row must not stop every
    // notification of the device.
    const std::int64_t millis =
        std::clamp(integerOr(row, "updated_at", DateTime::nowUtc().epochMillis()),
                   -DateTime::kMaxMillis, DateTime::kMaxMillis);
    p.updatedAt = DateTime::fromMillis(millis, true);
    p.lastWriterDeviceId = textOf(row["last_writer_device_id"]);
    return p;
}

bool NotificationPreferences::sameSettings(const NotificationPreferences& a,
                                           const NotificationPreferences& b) {
    return a.notificationsEnabled == b.notificationsEnabled && a.eventEnabled == b.eventEnabled &&
           a.dueEnabled == b.dueEnabled && a.reminderEnabled == b.reminderEnabled &&
           a.eventLeadMinutes == b.eventLeadMinutes &&
           a.duePrimaryLeadMinutes == b.duePrimaryLeadMinutes &&
           a.reminderLeadMinutes == b.reminderLeadMinutes &&
           a.dueAdditionalLeadMinutes == b.dueAdditionalLeadMinutes;
}

NotificationPreferences applyChange(NotificationPreferences p, const PreferencesChange& change) {
    p.notificationsEnabled = change.notificationsEnabled.value_or(p.notificationsEnabled);
    p.eventEnabled = change.eventEnabled.value_or(p.eventEnabled);
    p.dueEnabled = change.dueEnabled.value_or(p.dueEnabled);
    p.reminderEnabled = change.reminderEnabled.value_or(p.reminderEnabled);
    p.eventLeadMinutes = change.eventLeadMinutes.value_or(p.eventLeadMinutes);
    p.duePrimaryLeadMinutes = change.duePrimaryLeadMinutes.value_or(p.duePrimaryLeadMinutes);
    if (change.dueAdditionalLeadMinutes) {
        p.dueAdditionalLeadMinutes = *change.dueAdditionalLeadMinutes;
    }
    p.reminderLeadMinutes = change.reminderLeadMinutes.value_or(p.reminderLeadMinutes);
    return p;
}

std::string formatLeadMinutesList(const std::vector<std::int64_t>& list) {
    std::string text;
    for (const std::int64_t m : sortedUnique(list)) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(m);
    }
    return text;
}

std::vector<std::int64_t> parseLeadMinutesList(std::string_view text) {
    std::vector<std::int64_t> list;
    if (trimmed(text).empty()) {
        return list;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        if (const auto n = parseDecimalInteger(part)) {
            list.push_back(*n);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return sortedUnique(std::move(list));
}

namespace {

template <typename Json>
std::vector<std::int64_t> leadsFromSyncValue(const Json& value) {
    if (value.is_string()) {
        return parseLeadMinutesList(value.template get_ref<const std::string&>());
    }
    std::vector<std::int64_t> list;
    if (!value.is_array()) {
        return list;
    }
    for (const Json& element : value) {
        std::int64_t m = -1;
        if (element.is_number_integer()) {
            m = element.template get<std::int64_t>();
        } else if (element.is_number_float()) {
            const double d = element.template get<double>();
            if (std::isfinite(d) && std::fabs(d) < 9.2e18) {
                m = static_cast<std::int64_t>(std::round(d));
            }
        } else if (element.is_string()) {
            m = parseDecimalInteger(element.template get_ref<const std::string&>()).value_or(-1);
        }
        if (m >= 0 && std::find(list.begin(), list.end(), m) == list.end()) {
            list.push_back(m);
        }
    }
    return list;
}

}  // namespace

std::vector<std::int64_t> leadMinutesListFromSyncValue(const nlohmann::json& value) {
    return leadsFromSyncValue(value);
}

std::vector<std::int64_t> leadMinutesListFromSyncValue(const nlohmann::ordered_json& value) {
    return leadsFromSyncValue(value);
}

}  // namespace kestrova::notifications
