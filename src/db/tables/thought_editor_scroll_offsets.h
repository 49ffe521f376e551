// The editor's remembered scroll position per note (`thought_editor_scroll_offsets`, one row per
// note, local to the device): save (an upsert on the note id), read one or all, delete, and the
// move of a duplicate note's row onto the note that survives a merge.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/gen/thought_editor_scroll_offsets.h"
#include "db/query/database.h"
#include "db/query/session.h"

namespace kestrova::db {

// Inserts the note's row, or replaces its offset and time when it has one.
void saveThoughtEditorScrollOffset(Session& session, std::int64_t thoughtId, double offset,
                                   const DateTime& now);
std::optional<double> getThoughtEditorScrollOffset(Session& session, std::int64_t thoughtId);
std::map<std::int64_t, double> getAllThoughtEditorScrollOffsets(Session& session);
// A note without a row is no error.
void deleteThoughtEditorScrollOffset(Session& session, std::int64_t thoughtId);

// The same on the database's worker; `save` takes the time when it is called.
Task<void> saveThoughtEditorScrollOffset(Database& db, std::int64_t thoughtId, double offset);
Task<std::optional<double>> getThoughtEditorScrollOffset(Database& db, std::int64_t thoughtId);
Task<std::map<std::int64_t, double>> getAllThoughtEditorScrollOffsets(Database& db);
Task<void> deleteThoughtEditorScrollOffset(Database& db, std::int64_t thoughtId);

// Moves the duplicate's row to the survivor unless the survivor has one (then the survivor keeps
// its own), and removes what is left of the duplicate's.
void moveThoughtEditorScrollOffset(Session& session, std::int64_t survivorId,
                                   std::int64_t duplicateId);

}  // namespace kestrova::db
