// The per-note editor draft (`thought_drafts`, at most one row per note, local to the device):
// clearing a note's draft after the sync import overwrote the note, and moving a duplicate
// note's draft onto the note that survives a merge.
#pragma once

#include <cstdint>

#include "core/async/task.h"
#include "db/gen/thought_drafts.h"
#include "db/query/database.h"
#include "db/query/session.h"

namespace kestrova::db {

// Deletes the note's draft; a note without one is no error.
void clearThoughtDraft(Session& session, std::int64_t thoughtId);
Task<void> clearThoughtDraft(Database& db, std::int64_t thoughtId);

// The survivor keeps its own draft when it has one; the duplicate's draft is gone either way.
void moveThoughtDraft(Session& session, std::int64_t survivorId, std::int64_t duplicateId);

}  // namespace kestrova::db
