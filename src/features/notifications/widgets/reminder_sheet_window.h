// The reminder sheet at the bottom of the main window, in a modal window of its own: the one way
// a reminder is set (the note editor's chip, the composer's toggle and suggestion, the processing
// pane). A popover that asked for it stays open meanwhile, and the page takes no input.
#pragma once

#include <gtkmm/window.h>

#include <optional>
#include <string>

#include "core/async/task.h"
#include "features/notifications/widgets/reminder_editor_sheet.h"

namespace kestrova::notifications {

// `main` must outlive the sheet.
SheetPresenter windowSheetPresenter(Gtk::Window& main);

// The sheet's answer; none when cancelled or when there is no window to show it over.
Task<std::optional<ReminderEditResult>> askReminderInWindow(Gtk::Window* main,
                                                            std::optional<std::string> note,
                                                            std::optional<DateTime> reminderAt);

}  // namespace kestrova::notifications
