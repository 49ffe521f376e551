// The processing pane's date and time picker: a calendar and an hour and minute in one modal
// dialog. Days outside the offered range (a year back, three years ahead) are brought into it.
#pragma once

#include <gtkmm/window.h>

#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/time/date_time.h"

namespace kestrova::home {

// None when cancelled. `runDateTimeDialog` waits in a loop of its own; `askDateTime` returns at
// once and finishes when the dialog is answered.
std::optional<DateTime> runDateTimeDialog(Gtk::Window* parent, const std::string& title,
                                          std::optional<DateTime> initial);
Task<std::optional<DateTime>> askDateTime(Gtk::Window* parent, std::string title,
                                          std::optional<DateTime> initial);

}  // namespace kestrova::home
