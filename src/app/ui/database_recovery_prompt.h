// The question an editor asks when a save found the database damaged: "Recover" rebuilds the
// local database from the cloud, "Not now" (or closing it) leaves everything as it is.
#pragma once

#include <gtkmm/window.h>

#include "core/async/task.h"

namespace kestrova::app {

inline constexpr const char* kDatabaseRecoveryTitle = "Database Recovery";
inline constexpr const char* kDatabaseRecoveryText =
    "The DB seems to be corrupted. Local changes cannot be saved.\n\nPress Recover to delete "
    "local data and re-download synced cloud data.";

// True for "Recover".
Task<bool> askDatabaseRecovery(Gtk::Window* parent);

}  // namespace kestrova::app
