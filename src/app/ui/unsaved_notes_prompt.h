// Asked when the window closes while some note's latest text could not be written to the
// database: keep the window (the default) or close, leaving the copies on disk.
#pragma once

#include <gtkmm/window.h>

#include "core/async/task.h"
#include "features/thought_editor/services/pending_note_writes.h"

namespace kestrova::app {

// The dialog's message: which notes, why, and where their copies are.
std::string unsavedNotesMessage(const thought_editor::UnsavedNoteCopies& unsaved);

// Waits for the writes in flight; true (close) when every note is stored or the user chose
// "Close anyway" (after the copies are on disk), false for "Keep open".
Task<bool> confirmCloseWithUnsavedNotes(Gtk::Window* parent,
                                        std::shared_ptr<thought_editor::PendingNoteWrites> writes);

}  // namespace kestrova::app
