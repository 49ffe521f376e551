// The notes feed's read: the live notes with a start, end or due date, left-joined with their
// folder, stepped and mapped column by column (a dated-notes emission is the calendar's largest
// read, and the generic labelled rows cost twice what SQLite does).
#pragma once

#include <string>
#include <vector>

#include "db/app_database.h"
#include "db/query/session.h"
#include "features/calendar/models/calendar_models.h"

namespace kestrova::calendar {

// Every column of `thoughts`, then every column of `rivers`, in the rows' member order.
std::string datedNotesSql(const db::AppDatabase& database);
// Full note and folder rows, as the tables' own mapping reads them. Throws std::logic_error when
// a table has a column this reader does not know (a schema change must extend it).
std::vector<CalendarCommitmentEntry> readDatedNotes(db::Session& session,
                                                    const db::AppDatabase& database);

}  // namespace kestrova::calendar
