// The "Enable notifications?" dialog that a first reminder leads to: true for "Enable".
#pragma once

#include <gtkmm/window.h>

#include "core/async/task.h"

namespace kestrova::home {

// `parent` may be null (the dialog then stands alone); it must outlive the question.
Task<bool> askForNotifications(Gtk::Window* parent);

}  // namespace kestrova::home
