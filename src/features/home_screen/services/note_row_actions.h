// The actions a single note row starts (its swipe, quick actions and menu): archive and pin with
// an Undo, and unpin. They report through the same host as the group actions, catch every
// failure and turn it into the action's message, and capture what they need up front so an Undo
// pressed after the row has gone still acts on the right note.
#pragma once

#include <cstdint>

#include "core/async/task.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/services/thought_bulk_actions.h"

namespace kestrova::notes {

// "Note archived" with Undo ("Archive undone"); "Unable to archive note" on failure. The note is
// marked as leaving the list while the write runs and unmarked when it fails or comes back.
Task<void> archiveThoughtWithUndo(ThoughtsRepository& repository, BulkActionHost& host,
                                  std::int64_t id);
// "Thought pinned." with Undo (unpins silently; "Unable to undo pin" when that fails).
Task<void> pinThoughtWithUndo(ThoughtsRepository& repository, BulkActionHost& host,
                              std::int64_t id);
// "Thought unpinned.", no Undo.
Task<void> unpinThoughtQuietly(ThoughtsRepository& repository, BulkActionHost& host,
                               std::int64_t id);

}  // namespace kestrova::notes
