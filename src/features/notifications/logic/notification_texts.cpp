#include "features/notifications/logic/notification_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/notifications/models/notification_preferences.h"

namespace kestrova::notifications {

namespace {

std::string trimmedText(std::string_view s) {
    return std::string(text::trim(s));
}

std::string counted(std::int64_t n, const char* one, const char* many) {
    return n == 1 ? std::string("1 ") + one : std::to_string(n) + " " + many;
}

}  // namespace

std::uint32_t fnv1a32Utf16(std::string_view input) {
    std::uint32_t hash = 2166136261u;
    // ASCII text is its own UTF-16 code units: no conversion for the keys a pass hashes.
    if (std::all_of(input.begin(), input.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (const char c : input) {
            hash ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c));
            hash *= 16777619u;
        }
        return hash & 0x7FFFFFFFu;
    }
    for (const char16_t unit : text::toUtf16(input)) {
        hash ^= static_cast<std::uint32_t>(unit);
        hash *= 16777619u;
    }
    return hash & 0x7FFFFFFFu;
}

int notificationIdFor(std::string_view text) {
    return static_cast<int>(fnv1a32Utf16(text));
}

std::string occurrenceKey(std::string_view thoughtSyncId, std::string_view type,
                          const DateTime& fireAt) {
    char millis[24];
    const auto written = std::to_chars(std::begin(millis), std::end(millis), fireAt.epochMillis());
    std::string key;
    // One allocation: a pass makes a key for every planned notification.
    key.reserve(kOccurrenceKeyPrefix.size() + thoughtSyncId.size() + type.size() + 2 +
                static_cast<std::size_t>(written.ptr - millis));
    key += kOccurrenceKeyPrefix;
    key += thoughtSyncId;
    key += '|';
    key += type;
    key += '|';
    key.append(millis, written.ptr);
    return key;
}

std::optional<NotificationOccurrence> parseOccurrenceKey(std::string_view key) {
    if (!key.starts_with(kOccurrenceKeyPrefix)) {
        return std::nullopt;
    }
    key.remove_prefix(kOccurrenceKeyPrefix.size());
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = key.find('|', start);
        parts.push_back(key.substr(start, bar == key.npos ? key.npos : bar - start));
        if (bar == key.npos) {
            break;
        }
        start = bar + 1;
    }
    if (parts.size() != 3 || parts[0].empty() ||
        (parts[1] != "event" && parts[1] != "due" && parts[1] != "reminder")) {
        return std::nullopt;
    }
    const auto millis = parseDecimalInteger(parts[2]);
    // A key outside the date range cannot come from a pass; it names nothing.
    const auto fireAt = millis ? DateTime::tryFromMillis(*millis, true) : std::nullopt;
    if (!fireAt) {
        return std::nullopt;
    }
    return NotificationOccurrence{std::string(parts[0]), std::string(parts[1]), *fireAt};
}

std::string leadText(std::int64_t m) {
    if (m == 0) {
        return "now";
    }
    const auto remainder = [](std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; };
    if (remainder(m, 1440) == 0) {
        return counted(m / 1440, "day", "days");
    }
    if (remainder(m, 60) == 0) {
        return counted(m / 60, "hour", "hours");
    }
    return counted(m, "minute", "minutes");
}

std::string eventBody(std::int64_t lead) {
    return lead == 0 ? "Event starts now" : "Event starts in " + leadText(lead);
}

std::string deadlineBody(std::int64_t lead) {
    return lead == 0 ? "Deadline is due now" : "Deadline due in " + leadText(lead);
}

std::string reminderBody(const std::optional<std::string>& context, std::int64_t lead) {
    const std::string text = context ? trimmedText(*context) : std::string();
    if (!text.empty()) {
        return lead == 0 ? text : leadText(lead) + ": " + text;
    }
    return lead == 0 ? "Reminder" : "Reminder in " + leadText(lead);
}

std::string displayTitle(const std::optional<std::string>& title,
                         const std::optional<std::string>& preview) {
    for (const auto* candidate : {&title, &preview}) {
        if (*candidate) {
            std::string text = trimmedText(**candidate);
            if (!text.empty()) {
                return text;
            }
        }
    }
    return kAppTitle;
}

DateTime dateFromEpochNumber(std::int64_t n) {
    const std::uint64_t magnitude =
        n < 0 ? static_cast<std::uint64_t>(-(n + 1)) + 1 : static_cast<std::uint64_t>(n);
    if (magnitude >= 100'000'000'000'000ULL) {
        return DateTime::fromMicros(n, true);
    }
    if (magnitude >= 1'000'000'000'000ULL) {
        return DateTime::fromMillis(n, true);
    }
    return DateTime::fromSeconds(n, true);
}

std::optional<DateTime> readDate(const db::SqlValue& value) {
    try {
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            return dateFromEpochNumber(*i);
        }
        if (std::holds_alternative<double>(value)) {
            const auto n = readInteger(value);
            return n ? std::optional(dateFromEpochNumber(*n)) : std::nullopt;
        }
        if (const auto* s = std::get_if<std::string>(&value)) {
            if (const auto n = parseDecimalInteger(*s)) {
                return dateFromEpochNumber(*n);
            }
            const auto parsed = parseIso8601(trimmedText(*s));
            return parsed ? std::optional(parsed->toUtc()) : std::nullopt;
        }
    } catch (const std::out_of_range&) {
        // A stored number past the date range is a date that does not read.
    }
    return std::nullopt;
}

}  // namespace kestrova::notifications
