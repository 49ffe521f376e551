// The editor's remembered scroll position per note (`thought_editor_scroll_offsets`, one row per
// note, local to the device): save (an upsert on the note id), read one or all, delete, and the
// move of a duplicate note's row onto the note that survives a merge.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/gen/thought_editor_scroll_offsets.h"
#include "db/query/database.h"
#include "db/query/session.h"

namespace kestrova::db {

// A row's offset in pixels and, from the editor that keeps its place as text, that place (the
// editor's own encoding; none in rows written before it).
struct StoredScrollPlace {
    double offset = 0;
    std::optional<std::string> position;
    friend bool operator==(const StoredScrollPlace&, const StoredScrollPlace&) = default;
};

// Inserts the note's row, or replaces its offset, position (none clears it) and time when it has
// one.
void saveThoughtEditorScrollOffset(Session& session, std::int64_t thoughtId, double offset,
                                   const DateTime& now,
                                   const std::optional<std::string>& position = std::nullopt);
std::optional<double> getThoughtEditorScrollOffset(Session& session, std::int64_t thoughtId);
std::map<std::int64_t, double> getAllThoughtEditorScrollOffsets(Session& session);
std::optional<StoredScrollPlace> getThoughtEditorScrollPlace(Session& session,
                                                             std::int64_t thoughtId);
std::map<std::int64_t, StoredScrollPlace> getAllThoughtEditorScrollPlaces(Session& session);
// A note without a row is no error.
void deleteThoughtEditorScrollOffset(Session& session, std::int64_t thoughtId);

// The same on the database's worker; `save` takes the time when it is called.
Task<void> saveThoughtEditorScrollOffset(Database& db, std::int64_t thoughtId, double offset,
                                         std::optional<std::string> position = std::nullopt);
Task<std::optional<double>> getThoughtEditorScrollOffset(Database& db, std::int64_t thoughtId);
Task<std::map<std::int64_t, double>> getAllThoughtEditorScrollOffsets(Database& db);
Task<std::optional<StoredScrollPlace>> getThoughtEditorScrollPlace(Database& db,
                                                                   std::int64_t thoughtId);
Task<std::map<std::int64_t, StoredScrollPlace>> getAllThoughtEditorScrollPlaces(Database& db);
Task<void> deleteThoughtEditorScrollOffset(Database& db, std::int64_t thoughtId);

// Moves the duplicate's row to the survivor unless the survivor has one (then the survivor keeps
// its own), and removes what is left of the duplicate's.
void moveThoughtEditorScrollOffset(Session& session, std::int64_t survivorId,
                                   std::int64_t duplicateId);

}  // namespace kestrova::db
