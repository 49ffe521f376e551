// The calendar's watched feeds: the dated notes (with their folder, sensitive notes left out
// while the vault hides them), the live external events, and those events as entries.
#pragma once

#include <string>
#include <vector>

#include "core/state/providers.h"
#include "db/app_database.h"
#include "db/query/session.h"
#include "features/calendar/models/calendar_models.h"
#include "features/calendar/providers/dated_note_rows.h"

namespace kestrova::calendar {

using Entries = std::vector<CalendarCommitmentEntry>;

extern const StreamProvider<Entries> commitmentsWithDatesProvider;
extern const StreamProvider<std::vector<ExternalCalendarEventView>> externalCalendarEventsProvider;
extern const Provider<AsyncValue<Entries>> externalCalendarCommitmentsProvider;

}  // namespace kestrova::calendar
