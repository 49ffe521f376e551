/*
 * Runs a per-note write over a snapshot of notes inside a database transaction, and writes a
 * trait's snapshot values back the same way. Both edits are coroutines that give the transaction a
 * callback with its own copy of the notes, and they end when the awaited transaction does. Undo
 * takes its values from the rows it is given, so these must have been read before the edit. The
 * other functions touch no database: they build the selection's texts, where a date shared by the
 * whole selection is shown as such and anything else becomes a count.
 */
#include "features/home_screen/services/bulk_task_edits.h"

#include <algorithm>

#include "core/text/whitespace.h"
#include "features/home_screen/logic/note_row_content.h"

namespace kestrova::notes {

Task<void> applyGroupEdit(TaskMetadataRepository& tasks, std::vector<db::Thought> snapshot,
                          GroupWrite write) {
    TaskMetadataRepository* repo = &tasks;
    // The callback owns copies of the snapshot and the write, but has only a pointer to the
    // repository, which must therefore outlive the transaction.
    auto writing = tasks.database().transaction([repo, snapshot, write](db::Session& s) {
        for (const db::Thought& note : snapshot) {
            write(*repo, s, note);
        }
    });
    co_await std::move(writing);
}

Task<void> undoGroupEdit(TaskMetadataRepository& tasks, GroupTrait trait,
                         std::vector<db::Thought> snapshot) {
    TaskMetadataRepository* repo = &tasks;
    auto writing = tasks.database().transaction([repo, trait, snapshot](db::Session& s) {
        for (const db::Thought& n : snapshot) {
            switch (trait) {
                case GroupTrait::task:
                    // The three fields go back together, so a note that was done before the edit
                    // gets its old completion time again too.
                    repo->updateTaskFieldsIn(s, n.id, n.isTask, n.status, n.completedAt);
                    break;
                case GroupTrait::due:
                    // A row without a due date turns the clear flag on, so undoing a date that the
                    // edit added leaves the note with none.
                    repo->updateScheduleIn(s, n.id,
                                           {.dueDate = n.dueDate, .clearDueDate = !n.dueDate});
                    break;
                case GroupTrait::reminder:
                    repo->updateScheduleIn(
                        s, n.id,
                        {.reminderAt = n.reminderAt,
                         .reminderContext = n.reminderAt ? n.reminderContext : std::nullopt,
                         .clearReminderAt = !n.reminderAt,
                         .clearReminderContext = !n.reminderContext});
                    break;
            }
        }
    });
    co_await std::move(writing);
}

std::string selectionNames(const std::vector<db::Thought>& notes) {
    std::string names;
    for (std::size_t i = 0; i < notes.size() && i < 3; ++i) {
        const db::Thought& n = notes[i];
        // The preview stands in only for an absent title; a title of nothing but spaces trims to
        // empty and shows as "Untitled".
        std::string name(text::trim(n.title ? *n.title : n.preview.value_or("")));
        names += (i == 0 ? "" : ", ") + (name.empty() ? std::string("Untitled") : name);
    }
    if (notes.size() > 3) {
        names += " and " + std::to_string(notes.size() - 3) + " more";
    }
    return names;
}

std::optional<DateTime> sharedDate(const std::vector<std::optional<DateTime>>& dates) {
    if (dates.empty() || !dates.front()) {
        return std::nullopt;
    }
    for (const auto& d : dates) {
        // Instants are compared, not wall-clock fields: 10:00 at UTC+2 and 08:00 UTC count as the
        // same date.
        if (!d || d->epochMicros != dates.front()->epochMicros) {
            return std::nullopt;
        }
    }
    return dates.front()->toLocal();
}

SelectionSummary summarizeSelection(const std::vector<db::Thought>& notes, const DateTime& now) {
    SelectionSummary s;
    const std::size_t n = notes.size();
    const auto count = [&](auto pred) {
        return static_cast<std::size_t>(std::count_if(notes.begin(), notes.end(), pred));
    };
    const std::size_t tasks = count([](const db::Thought& t) { return t.isTask; });
    const std::size_t done =
        count([](const db::Thought& t) { return t.isTask && t.status == "done"; });
    const std::size_t due = count([](const db::Thought& t) { return t.dueDate.has_value(); });
    const std::size_t reminders =
        count([](const db::Thought& t) { return t.reminderAt.has_value(); });
    const std::size_t pinned = count([](const db::Thought& t) { return t.pinnedAt.has_value(); });
    // Without the n > 0 test an empty selection would count as all tasks, since 0 == 0.
    s.allTasks = n > 0 && tasks == n;
    s.allDue = n > 0 && due == n;
    s.allReminders = n > 0 && reminders == n;
    s.allPinned = n > 0 && pinned == n;
    const auto share = [&](std::size_t k) {
        return k == n ? std::string("All") : std::to_string(k) + " of " + std::to_string(n);
    };
    if (tasks > 0) {
        s.tasksPill =
            share(tasks) + " tasks" + (done > 0 ? ", " + std::to_string(done) + " done" : "");
    }
    std::vector<std::optional<DateTime>> dueDates, reminderTimes;
    for (const db::Thought& t : notes) {
        dueDates.push_back(t.dueDate);
        reminderTimes.push_back(t.reminderAt);
    }
    if (due > 0) {
        const auto shared = sharedDate(dueDates);
        // One note without a date is enough to lose the shared label: with the same date on 3 of 5
        // notes the pill reads "3 of 5 have due dates".
        s.duePill = shared ? home::dueStatusLabel(*shared, now) : share(due) + " have due dates";
    }
    if (reminders > 0) {
        const auto shared = sharedDate(reminderTimes);
        s.remindersPill = shared ? home::relativeTimeLabel("Reminds", *shared, now)
                                 : share(reminders) + " have reminders";
    }
    return s;
}

}  // namespace kestrova::notes
