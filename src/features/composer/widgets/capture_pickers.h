// The small modal picker of the capture toggles: a date followed by a time (Due date, the two ends
// of an Event). Reminders are set in the reminder sheet.
#pragma once

#include <gtkmm/widget.h>

#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/time/date_time.h"

namespace kestrova::composer {

// None when cancelled. Starts at `initial`, else at the current moment.
Task<std::optional<DateTime>> pickDateAndTime(Gtk::Widget& parent, std::string title,
                                              std::optional<DateTime> initial);

}  // namespace kestrova::composer
