/*
 * Builds the dialogs around a database rebuild: the question before it, the window shown during it
 * and the message after it. The question and the message are coroutines that wait on a completer,
 * which the dialog's response handler completes, so the main loop keeps running meanwhile. The
 * window in between reports nothing back; its lifetime is in the caller's hands.
 */
#include "app/ui/database_recovery_prompt.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/spinner.h>

#include <memory>

#include "core/async/completer.h"

namespace kestrova::app {

// Gives true for "Recover" alone. "Not now" and closing the dialog arrive as other responses and
// count as a refusal.
Task<bool> askDatabaseRecovery(Gtk::Window* parent) {
    auto dialog = std::make_shared<Gtk::MessageDialog>(kDatabaseRecoveryTitle, false,
                                                       Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE);
    dialog->set_name("database-recovery-question");
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    dialog->set_secondary_text(kDatabaseRecoveryText);
    dialog->add_button("Not now", Gtk::RESPONSE_CANCEL);
    Gtk::Button* recover = dialog->add_button("Recover", Gtk::RESPONSE_ACCEPT);
    recover->get_style_context()->add_class("suggested-action");
    dialog->set_default_response(Gtk::RESPONSE_ACCEPT);
    Completer<bool> answer;
    // The handler's own pointer keeps the dialog alive, and as the dialog owns its handler this is
    // a cycle. `mutable` lets the handler break it by resetting the pointer.
    dialog->signal_response().connect([dialog, answer](int response) mutable {
        // After the first response the pointer is empty, so a further one returns here and the
        // answer is completed once.
        if (!dialog) {
            return;
        }
        // Hidden before the answer is given, so code resumed by it does not find the question
        // still on screen.
        dialog->hide();
        answer.complete(response == Gtk::RESPONSE_ACCEPT);
        // Lets go of the dialog once its own handler has returned.
        Glib::signal_idle().connect_once([dialog] {});
        // Must follow the idle call, whose copy holds the dialog until the main loop runs again.
        // Otherwise this could destroy it while its signal is still being emitted.
        dialog.reset();
    });
    dialog->show();
    co_return co_await answer.future();
}

// The returned pointer is the owner: the caller keeps it during the rebuild and drops it to remove
// the window.
std::shared_ptr<Gtk::Window> showRecoveringDatabase(Gtk::Window* parent) {
    auto dialog = std::make_shared<Gtk::Window>();
    dialog->set_name("database-recovering");
    dialog->set_title(kRecoveringDatabaseTitle);
    dialog->set_modal(true);
    // This asks the window manager to leave out the close button; close requests that come by
    // other ways are met by the delete handler below.
    dialog->set_deletable(false);
    dialog->set_resizable(false);
    dialog->set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
        dialog->set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    }
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_border_width(24);
    auto* title = Gtk::make_managed<Gtk::Label>();
    // The title goes into Pango markup unescaped, so the constant must not contain characters such
    // as "&" or "<".
    title->set_markup(std::string("<b>") + kRecoveringDatabaseTitle + "</b>");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    row->pack_start(*spinner, false, false);
    row->pack_start(*Gtk::make_managed<Gtk::Label>(kRecoveringDatabaseText), false, false);
    column->pack_start(*title, false, false);
    column->pack_start(*row, false, false);
    dialog->add(*column);
    // The rebuild cannot be walked away from: closing asks are refused until it ends.
    dialog->signal_delete_event().connect([](GdkEventAny*) { return true; });
    dialog->show_all();
    return dialog;
}

// Both texts state that the rebuild is done, so this belongs after a successful one; `synced`
// decides what is said about the cloud download.
std::string recoveryCompleteText(bool synced) {
    if (synced) {
        return "Kestrova found corrupted save data, rebuilt the local database from scratch, and "
               "completed a full cloud sync.";
    }
    return "Kestrova found corrupted save data and rebuilt the local database from scratch.\n\n"
           "Cloud re-download could not complete automatically. Please run sync when "
           "online/signed in.";
}

Task<void> showRecoveryComplete(Gtk::Window* parent, bool synced) {
    auto dialog = std::make_shared<Gtk::MessageDialog>(kRecoveryCompleteTitle, false,
                                                       Gtk::MESSAGE_INFO, Gtk::BUTTONS_NONE);
    dialog->set_name("database-recovery-complete");
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    dialog->set_secondary_text(recoveryCompleteText(synced));
    dialog->add_button("OK", Gtk::RESPONSE_OK);
    dialog->set_default_response(Gtk::RESPONSE_OK);
    Completer<void> closed;
    // Any response completes the wait, so closing the dialog serves as well as "OK". The pointer
    // is released in the same order as in the question.
    dialog->signal_response().connect([dialog, closed](int) mutable {
        if (!dialog) {
            return;
        }
        dialog->hide();
        closed.complete();
        Glib::signal_idle().connect_once([dialog] {});
        dialog.reset();
    });
    dialog->show();
    co_await closed.future();
}

}  // namespace kestrova::app
