#include "app/ui/unsaved_notes_prompt.h"

#include "app/widgets/max_width_alert_dialog.h"

namespace kestrova::app {

std::string unsavedNotesMessage(const thought_editor::UnsavedNoteCopies& unsaved) {
    const auto& notes = unsaved.notes();
    std::string text = notes.size() == 1 ? "The latest changes to one note could not be saved."
                                         : "The latest changes to " + std::to_string(notes.size()) +
                                               " notes could not be saved.";
    std::string reason;
    for (const auto& [id, note] : notes) {
        text += "\n\n• " + (note.title.empty() ? std::string("Untitled note") : note.title);
        text += note.copy.empty() ? std::string(" (no copy could be written)")
                                  : ": a copy is in " + note.copy.string();
        if (reason.empty()) {
            reason = note.reason;
        }
    }
    if (!reason.empty()) {
        text += "\n\n" + reason;
    }
    text += "\n\nIf you close now, the text stays only in those copies.";
    return text;
}

Task<bool> confirmCloseWithUnsavedNotes(Gtk::Window* parent,
                                        std::shared_ptr<thought_editor::PendingNoteWrites> writes) {
    if (!writes) {
        co_return true;
    }
    auto flushing = writes->waitForAll();
    co_await std::move(flushing);
    auto copying = writes->unsaved().settled();
    co_await std::move(copying);
    if (writes->unsaved().empty()) {
        co_return true;
    }
    MaxWidthAlertDialog dialog(parent, "Close without saving?", 520);
    dialog.body().setMessage(unsavedNotesMessage(writes->unsaved()));
    dialog.addAction("Close anyway", Gtk::RESPONSE_ACCEPT, false, true);
    dialog.addAction("Keep open", Gtk::RESPONSE_CANCEL, true);
    dialog.set_default_response(Gtk::RESPONSE_CANCEL);
    auto showing = dialog.showAndWait();
    const int response = co_await std::move(showing);
    co_return response == Gtk::RESPONSE_ACCEPT;
}

}  // namespace kestrova::app
