/*
 * Builds a modal two-button question and wraps it in a coroutine that turns the dialog's response
 * into a yes or no.
 */
#include "features/home_screen/widgets/sync_now_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>

#include "design/widgets/dialog_response.h"

namespace kestrova::home {

SyncNowDialog::SyncNowDialog(Gtk::Window* parent) : Gtk::Dialog("Sync your data?", true) {
    if (parent != nullptr) {
        set_transient_for(*parent);
    }
    set_resizable(false);
    auto* content = get_content_area();
    content->set_border_width(20);
    content->set_spacing(10);
    auto* text = Gtk::make_managed<Gtk::Label>(
        "You're signed in. Would you like to sync your latest thoughts now?");
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->set_max_width_chars(50);
    content->pack_start(*text, Gtk::PACK_SHRINK);
    add_button("Not now", Gtk::RESPONSE_REJECT);
    add_button("Sync now", Gtk::RESPONSE_ACCEPT)
        ->get_style_context()
        ->add_class("suggested-action");
    // Enter accepts the offer. This must follow add_button(), since GTK looks for the response
    // among the buttons already there.
    set_default_response(Gtk::RESPONSE_ACCEPT);
    show_all_children();
}

Task<bool> askSyncNow(Gtk::Window* parent) {
    // The coroutine frame owns the dialog, keeping it alive while the answer is awaited.
    auto dialog = std::make_shared<SyncNowDialog>(parent);
    const int response = co_await design::dialogResponse(dialog.get());
    dialog->hide();
    // Escape or closing the window gives another response code, so it counts as no.
    co_return response == Gtk::RESPONSE_ACCEPT;
}

}  // namespace kestrova::home
