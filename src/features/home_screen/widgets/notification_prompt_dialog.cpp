/*
 * Asks a modal yes-or-no question and suspends the coroutine until it is answered; the dialog
 * lives in the coroutine frame, so it stays valid across the wait.
 */
#include "features/home_screen/widgets/notification_prompt_dialog.h"

#include <gtkmm/messagedialog.h>

#include "design/widgets/dialog_response.h"
#include "features/home_screen/services/notification_prompt.h"

namespace kestrova::home {

Task<bool> askForNotifications(Gtk::Window* parent) {
    Gtk::MessageDialog dialog(kNotificationPromptTitle, false, Gtk::MESSAGE_QUESTION,
                              Gtk::BUTTONS_NONE, true);
    dialog.set_name("notifications-prompt");
    if (parent != nullptr)
        dialog.set_transient_for(*parent);
    dialog.set_secondary_text(kNotificationPromptText);
    dialog.add_button("Not now", Gtk::RESPONSE_CANCEL);
    dialog.add_button("Enable", Gtk::RESPONSE_ACCEPT);
    const int response = co_await design::dialogResponse(&dialog);
    // Any response but ACCEPT, such as the CANCEL of "Not now", gives false.
    co_return response == Gtk::RESPONSE_ACCEPT;
}

}  // namespace kestrova::home
