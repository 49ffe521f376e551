// The question an editor asks when a save found the database damaged: "Recover" rebuilds the
// local database from the cloud, "Not now" (or closing it) leaves everything as it is. Then the
// recovery's own dialogs: a spinner while it runs and what it did once it is done.
#pragma once

#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "core/async/task.h"

namespace kestrova::app {

inline constexpr const char* kDatabaseRecoveryTitle = "Database Recovery";
inline constexpr const char* kDatabaseRecoveryText =
    "The DB seems to be corrupted. Local changes cannot be saved.\n\nPress Recover to delete "
    "local data and re-download synced cloud data.";

// True for "Recover".
Task<bool> askDatabaseRecovery(Gtk::Window* parent);

inline constexpr const char* kRecoveringDatabaseTitle = "Recovering Database";
inline constexpr const char* kRecoveringDatabaseText =
    "Rebuilding local database and syncing from cloud...";
// Shown at once and until the caller lets go of it; neither Escape nor the window's close
// button takes it away while the database is being rebuilt.
std::shared_ptr<Gtk::Window> showRecoveringDatabase(Gtk::Window* parent);

inline constexpr const char* kRecoveryCompleteTitle = "Recovery Complete";
// What the recovery did: whether the sync after the rebuild brought the cloud's copy down.
std::string recoveryCompleteText(bool synced);
// Completes when the user closes it with "OK" (or the window's close button).
Task<void> showRecoveryComplete(Gtk::Window* parent, bool synced);

}  // namespace kestrova::app
