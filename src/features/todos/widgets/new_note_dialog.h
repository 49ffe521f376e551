// The task board's dialogs: "New note" (title, the Task chip and the Due, Start and End date
// chips, each picking its date from a calendar in a popover) and the column menu "River".
#pragma once

#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>

#include "core/time/date_time.h"

namespace kestrova::todos {

struct NewNoteResult {
    std::string title;  // trimmed, never empty
    bool isTask = false;
    std::optional<DateTime> due, start, end;
};

// Runs `create` after "Create" with a title that is not blank; "Cancel" does nothing.
void showNewNoteDialog(Gtk::Window* parent, std::function<void(NewNoteResult)> create);

// `chosen(true)` for "Edit river" (only offered with a folder), `chosen(false)` for "Go to
// River" / "Go to Home"; dismissing calls nothing.
void showColumnMenu(Gtk::Window* parent, bool hasRiver, std::function<void(bool edit)> chosen);

}  // namespace kestrova::todos
