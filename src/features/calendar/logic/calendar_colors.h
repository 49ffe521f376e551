// The colours of calendar entries: an external calendar's brand colour, a folder's display
// colour, the theme's primary colour without a folder, and a hue from the folder id when the
// folder row is missing; and the most readable text colour on a tile.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "design/color.h"
#include "features/calendar/models/calendar_models.h"

namespace kestrova::calendar {

design::Argb providerColor(CalendarProvider provider);
// HSL(id mod 360, 0.6, 0.72), the hue never negative.
design::Argb folderIdColor(std::int64_t id);

// The week grid's and the landscape grid's rule: folders looked up in `riversById`.
design::Argb entryColor(const CalendarCommitmentEntry& entry,
                        const std::map<std::int64_t, db::River>& riversById, design::Argb primary);
// The month view's and the day list's rule: the entry's own folder row, no lookup.
design::Argb monthEntryColor(const CalendarCommitmentEntry& entry, design::Argb primary);

design::Argb riverColor(const db::River& river);

// The candidate (at full opacity) with the highest contrast ratio on `background`; the first
// wins ties.
design::Argb mostReadableOf(design::Argb background, const std::vector<design::Argb>& candidates);

}  // namespace kestrova::calendar
