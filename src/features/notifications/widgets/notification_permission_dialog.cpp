/*
 * Asks a yes/no question in a modal dialog and turns the response signal into an awaitable answer.
 * The builder returns the dialog with its widgets already shown; the asking coroutine connects to
 * the response, waits for it, then hides the dialog. The coroutine's frame holds the dialog, so it
 * lives for the whole wait.
 */
#include "features/notifications/widgets/notification_permission_dialog.h"

#include <gtkmm/label.h>

#include "core/async/completer.h"

namespace kestrova::notifications {

std::unique_ptr<Gtk::Dialog> makeNotificationPermissionDialog(Gtk::Window* parent) {
    auto dialog = std::make_unique<Gtk::Dialog>("Enable notifications?", true);
    dialog->set_name("notification-permission-dialog");
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    dialog->set_resizable(false);
    auto* text = Gtk::make_managed<Gtk::Label>(
        "To alert you when reminders are due, allow local notifications on this device.");
    text->set_line_wrap(true);
    text->set_max_width_chars(44);
    text->set_xalign(0);
    auto* area = dialog->get_content_area();
    area->set_border_width(16);
    area->pack_start(*text, false, false);
    dialog->add_button("Not now", Gtk::RESPONSE_CANCEL);
    Gtk::Button* enable = dialog->add_button("Enable", Gtk::RESPONSE_OK);
    enable->get_style_context()->add_class("suggested-action");
    dialog->set_default_response(Gtk::RESPONSE_OK);
    dialog->show_all();
    return dialog;
}

Task<std::optional<bool>> askNotificationPermission(Gtk::Window* parent) {
    Completer<int> answered;
    std::shared_ptr<Gtk::Dialog> dialog = makeNotificationPermissionDialog(parent);
    dialog->signal_response().connect([answered](int response) mutable {
        // Only the first response counts; a later one finds the completer completed and is
        // dropped.
        if (!answered.isCompleted()) {
            answered.complete(response);
        }
    });
    dialog->present();
    const int response = co_await answered.future();
    dialog->hide();
    if (response == Gtk::RESPONSE_OK) {
        co_return true;
    }
    if (response == Gtk::RESPONSE_CANCEL) {
        co_return false;
    }
    // Closing with Escape or from the window manager gives a delete-event response, which is
    // neither button, so it stays distinct from a refusal.
    co_return std::nullopt;
}

}  // namespace kestrova::notifications
