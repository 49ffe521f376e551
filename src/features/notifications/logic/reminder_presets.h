// The reminder sheet's rules: its quick presets (calendar days, so "tomorrow" is never today on a
// 25-hour day), when a preset chip shows selected, the shown time, the picker's bounds and the
// sheet's answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/time/date_time.h"

namespace kestrova::notifications {

// What the sheet gives back; none from the sheet means cancelled.
struct ReminderEditResult {
    bool remove = false;
    std::optional<DateTime> reminderAt;  // local
    std::optional<std::string> note;
    friend bool operator==(const ReminderEditResult&, const ReminderEditResult&) = default;
};

struct ReminderPreset {
    std::string label;
    DateTime at;
};

// "In 1 hour", "This evening" (only before 18:00), "Tomorrow 9am", "Next week", for local `now`.
std::vector<ReminderPreset> reminderPresets(const DateTime& now);
// Less than 60 s apart, either way.
bool presetSelected(const std::optional<DateTime>& reminderAt, const DateTime& presetAt);
// "EEE, MMM d · HH:mm" in the default locale, local time.
std::string formatReminderTime(const DateTime& t);

struct ReminderPickBounds {
    DateTime first;
    DateTime last;
};
ReminderPickBounds reminderPickBounds(const DateTime& now);

// The answer of Save: the note trimmed, blank meaning none.
ReminderEditResult savedReminder(const DateTime& reminderAt, const std::string& note);

}  // namespace kestrova::notifications
