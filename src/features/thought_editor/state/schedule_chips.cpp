/*
 * Builds the texts and tones of a note's schedule chips and its type pill, and turns a reminder
 * edit into a schedule update. `now` comes in as an argument, so one value serves all the chips of
 * a note. Times are compared as epoch microseconds and converted to local time only for display.
 */
#include "features/thought_editor/state/schedule_chips.h"

#include <chrono>

#include "core/text/case.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/tables/thought_task_stats.h"
#include "notes/logic/note_row_helpers.h"

namespace kestrova::thought_editor {
namespace {

// Signed: negative when `to` lies before `from`, which dueDateTone reads as overdue and
// relativeTimeLabel as "ago".
std::chrono::microseconds between(const DateTime& from, const DateTime& to) {
    return std::chrono::microseconds(to.epochMicros - from.epochMicros);
}

}  // namespace

std::vector<ScheduleChip> scheduleChips(const db::Thought& note, const DateTime& now) {
    std::vector<ScheduleChip> chips;
    if (note.isTask) {
        const bool done = note.status == "done";
        std::string label = "Open";
        if (done) {
            // A done task without a completion time reads "Done"; any status other than "done"
            // leaves the label at "Open".
            label =
                note.completedAt ? relativeTimeLabel("Completed", *note.completedAt, now) : "Done";
        }
        chips.push_back(
            {ScheduleChipKind::commitment, label, "Toggle commitment (" + label + ")", done});
    }
    if (note.dueDate) {
        chips.push_back({ScheduleChipKind::due, home::dueStatusLabel(between(now, *note.dueDate)),
                         "Set or clear due date", false});
    }
    if (note.reminderAt) {
        std::string label = relativeTimeLabel("Reminds", *note.reminderAt, now);
        const std::string context(text::trim(note.reminderContext.value_or("")));
        if (!context.empty()) {
            label += ": " + truncateChipText(context);
        }
        chips.push_back({ScheduleChipKind::reminder, label, "Edit reminder", false});
    }
    if (note.startDate) {
        chips.push_back({ScheduleChipKind::start, "Starts " + weekdayTimeLabel(*note.startDate),
                         "Set start time", false});
    }
    if (note.endDate) {
        chips.push_back({ScheduleChipKind::end, "Ends " + weekdayTimeLabel(*note.endDate),
                         "Set end time", false});
    }
    return chips;
}

std::optional<std::string> thoughtTypePill(const db::Thought& note) {
    // Both dates make an event whatever the body holds; a single date suppresses the pill, even
    // when the body has tasks.
    if (note.startDate && note.endDate) {
        return "Event";
    }
    if (note.startDate || note.endDate || text::trim(note.body).empty()) {
        return std::nullopt;
    }
    const auto stats = db::thoughtTaskStats(note);
    if (stats.total <= 0) {
        return std::nullopt;
    }
    return "Project " + std::to_string(stats.done) + "/" + std::to_string(stats.total);
}

DueTone dueDateTone(const DateTime& due, const DateTime& now) {
    const auto difference = between(now, due);
    if (difference.count() < 0) {
        return DueTone::overdue;
    }
    // duration_cast drops the fraction: due in 23 h 59 min counts as 23 and is soon, exactly 24 h
    // is later. Due at this very instant is also soon.
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(difference).count();
    return hours > 23 ? DueTone::later : DueTone::soon;
}

std::string truncateChipText(const std::string& text) {
    const std::u16string units = text::toUtf16(text);
    // Length is counted in UTF-16 units: 97 stay whole, while 98 are cut to 90 plus three dots, 93
    // in all, so a cut never makes the text longer.
    if (units.size() < 98) {
        return text;
    }
    return text::fromUtf16(units.substr(0, 90)) + "...";
}

std::string relativeTimeLabel(const std::string& label, const DateTime& time, const DateTime& now) {
    const auto difference = between(now, time);
    // Less than a minute either way reads as now; from exactly 60 seconds the "ago" or "in"
    // wording starts.
    if (std::chrono::abs(difference) < std::chrono::minutes(1)) {
        return label + " now";
    }
    const std::string duration = home::shortDurationText(difference);
    return difference.count() < 0 ? label + " " + duration + " ago" : label + " in " + duration;
}

std::string weekdayTimeLabel(const DateTime& time) {
    return formatPattern(time.toLocal(), "EEE · HH:mm");
}

DateSheetTexts dateSheetTexts(const std::string& fieldLabel) {
    return {"Set " + fieldLabel, "Clear " + fieldLabel,
            "Remove the current " + text::toLower(fieldLabel)};
}

notes::ScheduleUpdate reminderScheduleChange(const ReminderEdit& edit) {
    notes::ScheduleUpdate change;
    if (!edit.reminderAt) {
        // Without a time the entered context is ignored and only the reminder's clear flag is set.
        change.clearReminderAt = true;
        return change;
    }
    change.reminderAt = edit.reminderAt;
    const std::string context(text::trim(edit.context));
    if (context.empty()) {
        // A blank context is sent as an explicit clear, not as empty text.
        change.clearReminderContext = true;
    } else {
        change.reminderContext = context;
    }
    return change;
}

}  // namespace kestrova::thought_editor
