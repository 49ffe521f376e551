/*
 * Builds the text and the dialog that tell the user where a set-aside database file was moved. The
 * dialog doesn't block: it stays alive through a shared pointer held by its own response handler,
 * and goes once it is answered.
 */
#include "app/ui/set_aside_wal_notice.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>

#include <memory>

namespace kestrova::app {

std::string setAsideWalText(const std::string& setAsidePath) {
    return "When Kestrova started, it found a file beside its notes database that belongs to "
           "another copy of the database (restoring a backup or a sync tool can leave one "
           "there). Using it would have damaged your notes, so Kestrova left it out: your notes "
           "are as they were the last time Kestrova had them.\n\nNothing has been deleted. The "
           "file was moved to:\n" +
           setAsidePath;
}

void showSetAsideWalNotice(GtkWindow* parent, const std::string& setAsidePath) {
    auto dialog = std::make_shared<Gtk::MessageDialog>(kSetAsideWalTitle, false, Gtk::MESSAGE_INFO,
                                                       Gtk::BUTTONS_NONE);
    dialog->set_name("set-aside-wal-notice");
    if (parent != nullptr) {
        // With no parent the dialog is still shown, as a window of its own.
        dialog->set_transient_for(*Glib::wrap(parent));
    }
    // Set as plain text, not markup, so a path holding "&" or "<" is shown exactly as it is.
    dialog->set_secondary_text(setAsideWalText(setAsidePath));
    // The path can be selected and copied to find the file.
    for (Gtk::Widget* child : dialog->get_message_area()->get_children()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
            label->set_selectable(true);
        }
    }
    dialog->add_button("OK", Gtk::RESPONSE_OK);
    dialog->set_default_response(Gtk::RESPONSE_OK);
    // The handler owns the dialog that owns the handler, so nothing would free either without the
    // reset at its end. A further response after that finds the pointer empty and returns.
    dialog->signal_response().connect([dialog](int) mutable {
        if (!dialog) {
            return;
        }
        dialog->hide();
        // Lets go of the dialog once its own handler has returned.
        Glib::signal_idle().connect_once([dialog] {});
        dialog.reset();
    });
    dialog->show();
}

}  // namespace kestrova::app
