// The question after a first reminder: "Enable notifications?" with "Not now" and "Enable".
#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>

#include "core/async/task.h"

namespace kestrova::notifications {

// The dialog itself (tests press its buttons); "Enable" answers OK, "Not now" CANCEL.
std::unique_ptr<Gtk::Dialog> makeNotificationPermissionDialog(Gtk::Window* parent);

// True for "Enable", false for "Not now", none when closed otherwise.
Task<std::optional<bool>> askNotificationPermission(Gtk::Window* parent);

}  // namespace kestrova::notifications
