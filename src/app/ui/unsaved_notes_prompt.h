// Asked when the window closes while some note's latest text could not be written to the
// database: keep the window (the default) or close, leaving the copies on disk; the text can be
// put on the clipboard first, which needs no disk. At the next start the copies are offered back.
// The same question asks about the words in the home's capture field, which are no note yet:
// keep editing (the default), save them as a note, or discard them. A close the system asks for
// asks nothing: the capture's words are saved as a note and the notes' copies stay on disk.
#pragma once

#include <gtkmm/window.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/root/ui/system_close_request.h"
#include "core/async/task.h"
#include "features/home_screen/providers/capture_at_close.h"
#include "features/thought_editor/services/pending_note_writes.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::app {

class GlobalOverlay;

// The dialog's message: which notes, why, and where their copies are.
std::string unsavedNotesMessage(const thought_editor::UnsavedNoteCopies& unsaved);

// Puts the notes' titles and text on the clipboard, kept there after the app quits when the
// desktop has a clipboard manager.
void copyUnsavedNotesToClipboard(const thought_editor::UnsavedNoteCopies& unsaved);

// The paragraph about the capture field's text (`text`, not blank).
std::string captureAtCloseMessage(const std::string& text);

// Waits for the writes in flight; true (close) when every note is stored and the capture field
// is empty, or the user chose "Close anyway" (after the copies are on disk), false for "Keep
// open". "Copy text" puts the notes' text on the clipboard and leaves the choice open. With text
// in the capture field the choices are "Keep editing" (false), "Save as note" (true once it is
// stored, or kept in a copy when the database refuses it) and "Discard" (true). Once `system` is
// requested (before the question or while it shows) the answer is the one that keeps
// everything: the capture's words are saved as a note, the copies left on disk, and the close
// goes on (true) whatever the save made of them.
Task<bool> confirmCloseWithUnsavedNotes(Gtk::Window* parent,
                                        std::shared_ptr<thought_editor::PendingNoteWrites> writes,
                                        std::shared_ptr<home::CaptureAtClose> capture = nullptr,
                                        std::shared_ptr<SystemCloseRequest> system = nullptr);

// Offers the copies in `folders` that an earlier run kept, one at a time, in a card over the page
// (not a dialog: the user may be typing): restore it into its note, open it beside its note, or
// let it go. A copy leaves the disk once restored or let go; one left alone is offered at the
// next start again.
void offerKeptNoteCopies(GlobalOverlay& overlay,
                         std::shared_ptr<notes::ThoughtsRepository> thoughts,
                         std::vector<std::filesystem::path> folders,
                         std::function<void(std::int64_t thoughtId)> openNote);

}  // namespace kestrova::app
