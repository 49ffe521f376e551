// The row of pills and chips under the note's title without a display: the type pill (an event,
// a project with its ticked count), the commitment, due, reminder, start and end chips with
// their labels and hints, the due date's tone, the shared time labels, and the date sheet's
// texts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "db/gen/thoughts.h"
#include "notes/repositories/task_metadata_repository.h"

namespace kestrova::thought_editor {

enum class ScheduleChipKind { commitment, due, reminder, start, end };
enum class DueTone { overdue, soon, later };

struct ScheduleChip {
    ScheduleChipKind kind = ScheduleChipKind::commitment;
    std::string label;
    std::string hint;
    bool ticked = false;  // the commitment is done
    friend bool operator==(const ScheduleChip&, const ScheduleChip&) = default;
};

std::vector<ScheduleChip> scheduleChips(const db::Thought& note, const DateTime& now);
// "Event" (a start and an end) or "Project <done>/<total>" (a checklist, no dates); none else.
std::optional<std::string> thoughtTypePill(const db::Thought& note);

// Negative whole hours: overdue; more than 23: later; else soon.
DueTone dueDateTone(const DateTime& due, const DateTime& now);
// 98 characters or more: the first 90 and "...".
std::string truncateChipText(const std::string& text);
// "<label> now" within a minute, "<label> <duration> ago" or "<label> in <duration>".
std::string relativeTimeLabel(const std::string& label, const DateTime& time, const DateTime& now);
// "EEE · HH:mm" in local time.
std::string weekdayTimeLabel(const DateTime& time);

struct DateSheetTexts {
    std::string set;       // "Set Due date"
    std::string clear;     // "Clear Due date"
    std::string clearSub;  // "Remove the current due date"
};
DateSheetTexts dateSheetTexts(const std::string& fieldLabel);

// The reminder editor's answer: a time and the note beside it, or none to remove the reminder.
struct ReminderEdit {
    std::optional<DateTime> reminderAt;
    std::string context;
};
// The one schedule write of an answer: removing clears the time (and with it the context);
// setting writes the time and the trimmed context, clearing the context when it is blank.
notes::ScheduleUpdate reminderScheduleChange(const ReminderEdit& edit);

}  // namespace kestrova::thought_editor
