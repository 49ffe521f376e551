// The section a note is listed under on the home list: "Pinned", then by the calendar day it
// was created on in local time ("Today", "Yesterday", "Previous 7 days", "Previous 30 days"),
// then the month of this year, then the year.
#pragma once

#include <cstdint>
#include <string>

#include "core/time/date_time.h"

namespace kestrova::home {

// Whole local calendar days from the day of `then` to the day of `now` (negative when `then` is
// on a later day). Counted on dates, so a day of 23 or 25 hours (a clock change) is still one.
std::int64_t localDayDistance(const DateTime& then, const DateTime& now);

std::string sectionLabel(const DateTime& createdAt, bool pinned, const DateTime& now);

}  // namespace kestrova::home
