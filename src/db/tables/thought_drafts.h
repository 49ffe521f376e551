// The per-note editor draft (`thought_drafts`, at most one row per note, local to the device):
// clearing a note's draft after the sync import overwrote the note, and moving a duplicate
// note's draft onto the note that survives a merge.
//
// A draft's base (the note as it was when the draft was first written) is stored by reference
// while the note row still holds it: `base_version` set and `base_body` NULL mean "the note's
// row". A trigger on the note copies those forms into the draft before the row changes or goes,
// unless the change stores exactly the draft's text with no cloud version waiting (the save that
// commits the draft, which then deletes it). A long note's draft no longer writes a second copy
// of the note for each key.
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

// The trigger above, made when the database opens (nothing is done when it exists).
void createDraftBaseTrigger(Session& session);
// Whether the trigger is in place: without it a draft copies its base as it always did.
bool hasDraftBaseTrigger(Session& session);

// The survivor keeps its own draft when it has one; the duplicate's draft is gone either way.
void moveThoughtDraft(Session& session, std::int64_t survivorId, std::int64_t duplicateId);

}  // namespace kestrova::db
