// Waiting for a dialog's answer inside a coroutine, without a nested main loop.
#pragma once

#include <gtkmm/dialog.h>

#include "core/async/task.h"

namespace kestrova::design {

// Shows `dialog` (its children keep their own visibility) and answers its first response. The
// caller keeps the dialog alive until the answer; closing it by the window manager answers GTK's
// delete-event response.
Task<int> dialogResponse(Gtk::Dialog* dialog);

}  // namespace kestrova::design
