// "Clear local data?": what goes, whether the cloud holds a copy, how many changes have not
// reached it, and the offer to export the notes first instead of clearing.
#pragma once

#include <gtkmm/window.h>

#include <optional>

#include "core/async/task.h"
#include "features/settings_screen/data_hub/logic/hub_texts.h"

namespace kestrova::settings_data {

inline constexpr const char* kExportNotesFirst = "Export notes first";

// None when the user cancelled or closed the dialog.
Task<std::optional<ClearLocalDataChoice>> askClearLocalDataChoice(Gtk::Window* parent,
                                                                  ClearLocalDataSummary summary);

}  // namespace kestrova::settings_data
