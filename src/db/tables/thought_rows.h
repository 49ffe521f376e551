// Direct reads and writes of note rows that bypass the notes repository: the map from sync ids to
// local note ids and the tombstone write of a note that fed an insight. The editor tab labels
// watch their light rows through notes/providers/thought_labels.h.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/gen/thoughts.h"
#include "db/query/database.h"
#include "db/query/session.h"

namespace kestrova::db {

// Sync id to note id for the live notes whose sync id is among `syncIds`.
std::map<std::string, std::int64_t> thoughtIdsBySyncIds(Session& session,
                                                        const std::set<std::string>& syncIds);
Task<std::map<std::string, std::int64_t>> thoughtIdsBySyncIds(Database& db,
                                                              std::set<std::string> syncIds);

// The row part of removing a note that is a source of an insight (after the insight has been
// detached from it): clears its insight link, quote, citation number, absorbed and ingested
// times and quick-absorbed flag, marks it deleted with the write bookkeeping, and returns the
// row as it was. Throws RowCountError when no note has the id.
std::vector<Thought> tombstoneSourceThoughtRow(Session& session, const std::string& deviceId,
                                               const DateTime& now, std::int64_t sourceId);

}  // namespace kestrova::db
