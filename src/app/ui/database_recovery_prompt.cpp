#include "app/ui/database_recovery_prompt.h"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>

#include <memory>

#include "core/async/completer.h"

namespace kestrova::app {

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
    dialog->signal_response().connect([dialog, answer](int response) mutable {
        if (!dialog) {
            return;
        }
        dialog->hide();
        answer.complete(response == Gtk::RESPONSE_ACCEPT);
        // Lets go of the dialog once its own handler has returned.
        Glib::signal_idle().connect_once([dialog] {});
        dialog.reset();
    });
    dialog->show();
    co_return co_await answer.future();
}

}  // namespace kestrova::app
