// What undoing a note's delete must put back: every note row the delete changed (an insight's
// sources, a source's insight and citation numbers), as it was, and the note's calendar links,
// which the delete removes. Writing the rows back also keeps an archived note archived.
#pragma once

#include <cstdint>
#include <vector>

#include "core/async/task.h"
#include "db/app_database.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::thought_editor {

struct DeletedNoteSnapshot {
    std::vector<db::Thought> rows;
    std::vector<db::CalendarSyncData> calendarLinks;
};

// Read just before the delete.
Task<DeletedNoteSnapshot> snapshotBeforeDelete(notes::ThoughtsRepository& thoughts,
                                               db::AppDatabase& database, std::int64_t id);
// False when a row could not come back (the note is gone for good).
Task<bool> restoreDeletedNote(notes::ThoughtsRepository& thoughts, db::AppDatabase& database,
                              DeletedNoteSnapshot snapshot);

}  // namespace kestrova::thought_editor
