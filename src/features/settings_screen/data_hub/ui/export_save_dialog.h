// Where the export goes: the desktop's save dialog (a portal dialog in a sandbox) in place of a
// share sheet, which Linux does not have. None when the user cancelled.
#pragma once

#include <gtkmm/window.h>

#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::settings_data {

Task<std::optional<std::string>> askExportDestination(Gtk::Window* parent,
                                                      std::string suggestedName);

}  // namespace kestrova::settings_data
