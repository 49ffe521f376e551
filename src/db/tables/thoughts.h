// Helpers of the notes table (`thoughts`): the rule that keeps a note's completion time in step
// with its checklist, the visible notes among a set of ids, giving a note a sync id on demand,
// and the result of applying an AI edit proposal to a note.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/gen/thoughts.h"
#include "db/query/database.h"
#include "db/query/session.h"
#include "db/tables/device_id_source.h"
#include "db/tables/thought_task_stats.h"

namespace kestrova::db {

// The note about to be saved, with `completedAt` following its checklist: a plain note with
// items completes when the last open item is ticked (keeping the stored completion time while it
// stays complete) and loses the time when an item is reopened. Tasks and notes without checklist
// items come back unchanged.
Thought syncChecklistCompletion(const Thought& stored, Thought toSave, const DateTime& saveTime);
// The same with the checklist of `toSave` already counted (`stats`, as thoughtTaskStats gives).
Thought syncChecklistCompletion(const Thought& stored, Thought toSave, const DateTime& saveTime,
                                const TaskStats& stats);

// The ids among `ids` of live notes that pass the visibility rule (insight sources included).
// An empty set gives an empty set without a query. Worker side / main side.
std::set<std::int64_t> visibleThoughtIdsAmong(Session& session, const std::set<std::int64_t>& ids,
                                              bool includeArchived, bool includeSensitive);
Task<std::set<std::int64_t>> visibleThoughtIdsAmong(Database& db, std::set<std::int64_t> ids,
                                                    bool includeArchived, bool includeSensitive);

// Worker side of ensureThoughtSyncId: the note's sync id when it has a non-empty one; otherwise
// writes `newSyncId` with the bookkeeping (`updated_at` = now, `version` + 1, the device as last
// writer) and returns it. Throws RowCountError when no note has the id.
std::string ensureThoughtSyncIdOnWorker(Session& session, std::int64_t thoughtId,
                                        const std::string& newSyncId, const DateTime& now,
                                        const std::string& deviceId);

// The note's sync id, given one first when it has none. The device id is read only when a write
// is needed; the check and the write run in one transaction, so two callers agree on the id.
Task<std::string> ensureThoughtSyncId(Database& db, DeviceIdSource deviceId, UuidSource newUuid,
                                      std::int64_t thoughtId);

// The outcome of applying one AI edit proposal to a note.
struct AiThoughtEditApplied {
    Thought before;  // the note as stored before the edit
    Thought saved;   // the note as saved
};
struct AiThoughtEditRefused {
    std::string reason;  // shown to the user
};
using AiThoughtEditApplyResult = std::variant<AiThoughtEditApplied, AiThoughtEditRefused>;

inline constexpr const char* kAiEditNoteMissing = "That note no longer exists.";
inline constexpr const char* kAiEditNoteHasDraft =
    "That note has unsaved changes. Open it to apply the edit.";

}  // namespace kestrova::db
