/*
 * Builds three modal dialogs as coroutines: each function makes its dialog with makeDialog(),
 * fills it, then suspends in respond() until GTK reports a response number. That number is the
 * only channel for the outcome: custom buttons, dialog buttons and closing the window all arrive
 * through signal_response, and the caller turns the number into an action, a name or a yes/no.
 * Arguments other than the parent window are taken by value because the coroutine outlives the
 * call expression. The parent is read only while the dialog is being made, before the wait.
 */
#include "features/settings_screen/files/ui/file_entry_dialogs.h"

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <memory>

#include "core/async/completer.h"
#include "core/text/whitespace.h"
#include "features/settings_screen/files/services/media_browser_search.h"
#include "features/settings_screen/files/ui/file_browser_screen.h"

namespace kestrova::settings_files {
namespace {

// Shows `dialog` and answers its response; the dialog goes once answered.
Task<int> respond(std::shared_ptr<Gtk::Dialog> dialog) {
    // The handler's copy of the completer and this local one serve the same future, so completing
    // the copy wakes the await below. The handler also owns the dialog, a deliberate cycle that
    // keeps it alive while it is open and that the first response breaks.
    Completer<int> answer;
    dialog->signal_response().connect([dialog, answer](int response) mutable {
        // The first response moves the pointer out of the capture, so a second one finds it null
        // and the future is completed only once.
        if (!dialog) {
            return;
        }
        dialog->hide();
        answer.complete(response);
        // Dropped after this handler returns, not inside it.
        Glib::signal_idle().connect_once([keep = std::move(dialog)] {});
    });
    dialog->show_all();
    co_return co_await answer.future();
}

// The `true` makes the dialog modal. A null parent is allowed and leaves it without a transient
// window.
std::shared_ptr<Gtk::Dialog> makeDialog(Gtk::Window* parent, const std::string& title) {
    auto dialog = std::make_shared<Gtk::Dialog>(title, true);
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    dialog->get_content_area()->set_border_width(16);
    dialog->get_content_area()->set_spacing(10);
    return dialog;
}

// Adds a row with an icon, a caption and a value to `box`, and returns the button so the caller
// can connect its click. A tile that is not tappable has no chevron and is insensitive, so a
// handler connected to it does not fire on user clicks.
Gtk::Button& metadataTile(Gtk::Box& box, const std::string& icon, const std::string& label,
                          const std::string& value, bool tappable) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* small = Gtk::make_managed<Gtk::Label>(label);
    small->set_xalign(0);
    small->get_style_context()->add_class("dim-label");
    auto* big = Gtk::make_managed<Gtk::Label>(value);
    big->set_xalign(0);
    big->set_line_wrap(true);
    // The line limit works only together with wrapping and ellipsizing: a long value takes up to
    // four lines, then ends in an ellipsis.
    big->set_lines(4);
    big->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*small, Gtk::PACK_SHRINK);
    texts->pack_start(*big, Gtk::PACK_SHRINK);
    row->pack_start(*image, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (tappable) {
        auto* chevron = Gtk::make_managed<Gtk::Image>();
        chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
        row->pack_end(*chevron, Gtk::PACK_SHRINK);
    }
    button->add(*row);
    button->set_sensitive(tappable);
    box.pack_start(*button, Gtk::PACK_SHRINK);
    return *button;
}

}  // namespace

Task<std::optional<FileEntryAction>> chooseFileEntryAction(Gtk::Window* parent,
                                                           notes::MediaBrowserAssetEntry entry,
                                                           bool wide) {
    auto dialog = makeDialog(parent, mediaEntryTitle(entry));
    Gtk::Box& content = *dialog->get_content_area();
    if (wide) {
        // Sets a minimum width only; -1 leaves the height to the content.
        content.set_size_request(420, -1);
    } else {
        auto* heading = Gtk::make_managed<Gtk::Label>(mediaEntryTitle(entry));
        heading->set_xalign(0);
        heading->get_style_context()->add_class("files-heading");
        content.pack_start(*heading, Gtk::PACK_SHRINK);
    }
    // Buttons inside the dialog hold it weakly: a strong pointer in a child's handler would form a
    // cycle that nothing breaks. The action's enum value becomes the response number, so a tile
    // click ends the dialog the same way as a dialog button.
    const auto respondWith = [dialog](FileEntryAction action) {
        return [weak = std::weak_ptr<Gtk::Dialog>(dialog), action] {
            if (auto d = weak.lock()) {
                d->response(static_cast<int>(action));
            }
        };
    };
    // An entry without a thought still shows this tile, but insensitive, since there is no note to
    // open.
    metadataTile(content, "text-x-generic-symbolic", "Note",
                 mediaEntryNoteTitle(entry).value_or("Untitled"), entry.thought.has_value())
        .signal_clicked()
        .connect(respondWith(FileEntryAction::openThought));
    metadataTile(content, "folder-symbolic", "River", mediaEntryRiverName(entry), true)
        .signal_clicked()
        .connect(respondWith(FileEntryAction::openRiver));
    if (wide) {
        dialog->add_button("Preview", static_cast<int>(FileEntryAction::preview));
        dialog->add_button("Rename", static_cast<int>(FileEntryAction::rename))
            ->get_style_context()
            ->add_class("suggested-action");
    } else {
        for (const auto& [label, action] : {std::pair{"Preview", FileEntryAction::preview},
                                            {"Rename", FileEntryAction::rename}}) {
            auto* row = Gtk::make_managed<Gtk::Button>(label);
            row->set_relief(Gtk::RELIEF_NONE);
            row->signal_clicked().connect(respondWith(action));
            content.pack_start(*row, Gtk::PACK_SHRINK);
        }
    }
    const int response = co_await respond(dialog);
    // GTK's own responses are negative, while the actions count up from 0. Closing the window
    // gives RESPONSE_DELETE_EVENT (-4) and so no action; Preview gives 2, which casts back to
    // FileEntryAction::preview. An action with a negative value would be taken for a cancel.
    if (response < 0) {
        co_return std::nullopt;
    }
    co_return static_cast<FileEntryAction>(response);
}

Task<std::optional<std::string>> askFileName(Gtk::Window* parent, std::string current) {
    auto dialog = makeDialog(parent, "Rename file");
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_text(current);
    entry->set_placeholder_text("Name");
    entry->set_activates_default(true);
    dialog->get_content_area()->pack_start(*entry, Gtk::PACK_SHRINK);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Save", Gtk::RESPONSE_OK);
    // Has to follow add_button(), as it looks for an existing button with this response. Together
    // with set_activates_default(), Enter in the field then saves.
    dialog->set_default_response(Gtk::RESPONSE_OK);
    entry->grab_focus();
    // Read when answered: the dialog (and its field) goes soon after.
    auto typed = std::make_shared<std::string>();
    // Connected before respond() adds its own handler. Handlers run in connection order, so the
    // text is stored before the answer completes and the dialog is hidden.
    dialog->signal_response().connect(
        [typed, entry](int) { *typed = std::string(text::trim(entry->get_text().raw())); });
    const int response = co_await respond(dialog);
    if (response != Gtk::RESPONSE_OK) {
        co_return std::nullopt;
    }
    // A blank field saved with OK gives an empty string, not nullopt, so callers must handle an
    // empty name separately from a cancel.
    co_return *typed;
}

// `inbox` changes only the title. Any response other than Go, including closing the window, counts
// as no.
Task<bool> confirmGoToRiver(Gtk::Window* parent, bool inbox, std::string name) {
    auto dialog = makeDialog(parent, inbox ? "Go to Inbox?" : "Go to River?");
    auto* text = Gtk::make_managed<Gtk::Label>("Open " + name + " in Home?");
    dialog->get_content_area()->pack_start(*text, Gtk::PACK_SHRINK);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Go", Gtk::RESPONSE_OK);
    co_return co_await respond(dialog) == Gtk::RESPONSE_OK;
}

}  // namespace kestrova::settings_files
