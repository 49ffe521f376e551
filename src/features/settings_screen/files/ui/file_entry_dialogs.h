// The file browser's dialogs: the action chooser (a dialog on wide windows, a sheet-like list
// on narrow ones), the rename dialog and the "Go to River?" question. Closing any of them by
// other means answers nothing.
#pragma once

#include <gtkmm/window.h>

#include <optional>
#include <string>

#include "core/async/task.h"
#include "notes/repositories/media_assets_repository.h"

namespace kestrova::settings_files {

enum class FileEntryAction;

Task<std::optional<FileEntryAction>> chooseFileEntryAction(Gtk::Window* parent,
                                                           notes::MediaBrowserAssetEntry entry,
                                                           bool wide);
// The new name trimmed; none when cancelled.
Task<std::optional<std::string>> askFileName(Gtk::Window* parent, std::string current);
Task<bool> confirmGoToRiver(Gtk::Window* parent, bool inbox, std::string name);

}  // namespace kestrova::settings_files
