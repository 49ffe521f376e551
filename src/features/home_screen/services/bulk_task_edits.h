// The bulk processing pane's group edits: one trait (task, due date, reminder) set or cleared on
// many notes in one database transaction, so all of them change or none does, and an Undo that
// puts back a snapshot of the affected rows, also in one transaction. Plus the pane's summaries
// of a selection (names, shared dates, the pills' texts).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/gen/thoughts.h"
#include "notes/repositories/task_metadata_repository.h"

namespace kestrova::notes {

enum class GroupTrait { task, due, reminder };

using GroupWrite = std::function<void(TaskMetadataRepository&, db::Session&, const db::Thought&)>;

// Applies `write` to each note of `snapshot` in order inside one transaction; throws (nothing
// changed) when any write fails.
Task<void> applyGroupEdit(TaskMetadataRepository& tasks, std::vector<db::Thought> snapshot,
                          GroupWrite write);
// Puts the trait's fields of every snapshot row back in one transaction; throws (nothing
// restored) when any note cannot be read.
Task<void> undoGroupEdit(TaskMetadataRepository& tasks, GroupTrait trait,
                         std::vector<db::Thought> snapshot);

// "Alpha, Untitled, Pear and 2 more": the first three names (title, else preview; "Untitled").
std::string selectionNames(const std::vector<db::Thought>& notes);
// The common instant of all dates in local time; none when one is missing or two differ.
std::optional<DateTime> sharedDate(const std::vector<std::optional<DateTime>>& dates);

struct SelectionSummary {
    bool allTasks = false, allDue = false, allReminders = false, allPinned = false;
    std::optional<std::string> tasksPill;      // "2 of 5 tasks, 1 done"
    std::optional<std::string> duePill;        // "Due in 2h" or "3 of 5 have due dates"
    std::optional<std::string> remindersPill;  // "Reminds in 1h" or "All have reminders"
};
SelectionSummary summarizeSelection(const std::vector<db::Thought>& notes, const DateTime& now);

}  // namespace kestrova::notes
