// The small modal pickers of the capture toggles: a date followed by a time (Due date, the two
// ends of an Event) and the reminder editor (time and note, or removing the reminder).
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

struct ReminderEditResult {
    std::optional<DateTime> reminderAt;  // none: the reminder is removed
    std::string note;
};

// None when dismissed.
Task<std::optional<ReminderEditResult>> editReminder(Gtk::Widget& parent,
                                                     std::optional<DateTime> reminderAt,
                                                     std::string note);

}  // namespace kestrova::composer
