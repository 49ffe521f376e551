// Finding a reminder written in plain English in a quick capture ("remind me to call the bank
// tomorrow at 5pm"): a pure function of one text, the current instant and the time zone, so the
// composer can offer it as a suggestion card.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::home {

// A local wall-clock minute.
struct LocalMinute {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
    bool operator==(const LocalMinute&) const = default;
};

struct ReminderDetectionSuggestion {
    std::string sourceText;       // trimmed, as typed
    std::string reminderContext;  // cleaned, at most 80 UTF-16 units, never empty
    LocalMinute reminderAt;       // always later than the moment of detection
    std::int64_t reminderAtEpochMicros = 0;
    bool operator==(const ReminderDetectionSuggestion&) const = default;
};

// Where "now" is: an instant and a time zone identifier ("" for the local zone).
struct DetectionClock {
    std::int64_t nowEpochMicros = 0;
    std::string timeZone;
};

std::optional<ReminderDetectionSuggestion> detectReminder(std::string_view text,
                                                          const DetectionClock& clock);

// "lower-cased source|2026-12-18T09:00:00.000": recognises a suggestion shown or dismissed before.
std::string reminderSuggestionKey(const ReminderDetectionSuggestion& suggestion);

// "Today 09:00", "Tomorrow 17:30" or "Fri 3/7 14:00".
std::string reminderDateLabel(const LocalMinute& reminderAt, const DetectionClock& clock);

// The context cleaning alone: cue texts and the request phrase removed, at most 80 units.
std::string cleanReminderContext(std::string_view text, std::string_view dateText,
                                 std::optional<std::string_view> clockText);

}  // namespace kestrova::home
