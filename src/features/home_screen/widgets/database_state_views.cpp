#include "features/home_screen/widgets/database_state_views.h"

#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <exception>

namespace kestrova::home {

namespace {

Gtk::Label& muted(Gtk::Label& label) {
    label.get_style_context()->add_class("dim-label");
    label.set_justify(Gtk::JUSTIFY_CENTER);
    label.set_line_wrap(true);
    label.set_max_width_chars(56);
    return label;
}

Gtk::Button& withIcon(Gtk::Button& button, const char* icon) {
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_always_show_image(true);
    button.set_halign(Gtk::ALIGN_CENTER);
    return button;
}

}  // namespace

DatabaseLoadingView::DatabaseLoadingView(RecoveryActions actions, bool signedIn)
    : actions_(std::move(actions)) {
    set_name(kName);
    spinner_.set_size_request(32, 32);
    spinner_.set_halign(Gtk::ALIGN_CENTER);
    spinner_.set_valign(Gtk::ALIGN_CENTER);
    // It spins only while it is on screen: a started spinner keeps the window's frame clock
    // running even after the loaded notes took its place.
    spinner_.signal_map().connect([this] { spinner_.start(); });
    spinner_.signal_unmap().connect([this] { spinner_.stop(); });
    add(spinner_, "loader");

    slowBox_.set_halign(Gtk::ALIGN_CENTER);
    slowBox_.set_valign(Gtk::ALIGN_CENTER);
    slowBox_.set_border_width(24);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("drive-harddisk-symbolic", Gtk::ICON_SIZE_INVALID);
    icon->set_pixel_size(48);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<b>Still loading your database</b>");
    auto* text = Gtk::make_managed<Gtk::Label>(
        "This is taking longer than expected. If it stays stuck, you can recover the local "
        "database.");
    auto* note = Gtk::make_managed<Gtk::Label>(
        signedIn ? "Recovery starts a fresh local database. Cloud data can be restored by syncing."
                 : "Recovery starts a fresh local database. Sign in to sync cloud data afterward.");
    withIcon(recover_, "view-refresh-symbolic").get_style_context()->add_class("suggested-action");
    withIcon(retry_, "view-refresh-symbolic");
    withIcon(data_, "emblem-system-symbolic").set_relief(Gtk::RELIEF_NONE);
    recover_.signal_clicked().connect([this] {
        if (actions_.recover) {
            actions_.recover();
        }
    });
    retry_.signal_clicked().connect([this] {
        if (actions_.retry) {
            actions_.retry();
        }
    });
    data_.signal_clicked().connect([this] {
        if (actions_.dataSettings) {
            actions_.dataSettings();
        }
    });
    slowBox_.pack_start(*icon, Gtk::PACK_SHRINK);
    slowBox_.pack_start(*title, Gtk::PACK_SHRINK);
    slowBox_.pack_start(muted(*text), Gtk::PACK_SHRINK);
    slowBox_.pack_start(recover_, Gtk::PACK_SHRINK, 4);
    slowBox_.pack_start(retry_, Gtk::PACK_SHRINK);
    slowBox_.pack_start(data_, Gtk::PACK_SHRINK);
    slowBox_.pack_start(muted(*note), Gtk::PACK_SHRINK);
    add(slowBox_, "slow");
    show_all();
    set_visible_child("loader");
}

void DatabaseLoadingView::setSlow(bool slow) {
    set_visible_child(slow ? "slow" : "loader");
}

void DatabaseLoadingView::setBusy(bool busy) {
    recover_.set_sensitive(!busy);
    retry_.set_sensitive(!busy);
}

NotesLoadErrorView::NotesLoadErrorView(RecoveryActions actions, NotesLoadErrorText error, bool busy)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), actions_(std::move(actions)) {
    set_name(kName);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    set_border_width(24);
    set_size_request(std::min(420, 420), -1);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_INVALID);
    icon->set_pixel_size(40);
    title_.set_markup("<b>Kestrova couldn't read your notes</b>");
    text_.set_text("Nothing has been deleted. Try again, or quit and reopen Kestrova.");
    withIcon(retry_, "view-refresh-symbolic").get_style_context()->add_class("suggested-action");
    recover_.set_relief(Gtk::RELIEF_NONE);
    recover_.set_halign(Gtk::ALIGN_CENTER);
    retry_.signal_clicked().connect([this] {
        if (actions_.retry) {
            actions_.retry();
        }
    });
    recover_.signal_clicked().connect([this] {
        if (actions_.recover) {
            actions_.recover();
        }
    });
    // The raw error (SQLite's text, the statement) is for a report, not for reading: folded away,
    // selectable so it can be copied.
    details_.set_selectable(true);
    details_.set_line_wrap(true);
    details_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    details_.set_max_width_chars(56);
    details_.set_xalign(0);
    details_.get_style_context()->add_class("dim-label");
    detailsExpander_.add(details_);
    detailsExpander_.set_halign(Gtk::ALIGN_CENTER);
    pack_start(*icon, Gtk::PACK_SHRINK);
    pack_start(title_, Gtk::PACK_SHRINK);
    pack_start(muted(text_), Gtk::PACK_SHRINK);
    pack_start(retry_, Gtk::PACK_SHRINK, 4);
    pack_start(recover_, Gtk::PACK_SHRINK);
    pack_start(spinner_, Gtk::PACK_SHRINK);
    pack_start(muted(error_), Gtk::PACK_SHRINK);
    pack_start(detailsExpander_, Gtk::PACK_SHRINK);
    show_all();
    setError(error);
    setBusy(busy);
}

void NotesLoadErrorView::setError(const NotesLoadErrorText& error) {
    error_.set_text(error.message);
    details_.set_text(error.details);
    detailsExpander_.set_visible(!error.details.empty());
}

void NotesLoadErrorView::setBusy(bool busy) {
    retry_.set_visible(!busy);
    recover_.set_visible(!busy);
    spinner_.set_visible(busy);
    if (busy) {
        spinner_.start();
    } else {
        spinner_.stop();
    }
}

bool confirmDatabaseRecovery(Gtk::Widget& context, bool cloudSyncAllowed) {
    auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel());
    Gtk::MessageDialog dialog("Start over with a fresh database?", false, Gtk::MESSAGE_WARNING,
                              Gtk::BUTTONS_NONE, true);
    if (window != nullptr) {
        dialog.set_transient_for(*window);
    }
    dialog.set_name("database-recovery-confirm");
    std::string text =
        "Kestrova sets the damaged database aside (it is kept next to the new one, renamed, so "
        "nothing is lost for good) and starts with an empty one.";
    text += cloudSyncAllowed
                ? " Your synced notes are then downloaded again."
                : " Sync is off, so nothing can be downloaded again: the new database starts "
                  "empty.";
    dialog.set_secondary_text(text);
    dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("Set aside and start fresh", Gtk::RESPONSE_ACCEPT)
        ->get_style_context()
        ->add_class("destructive-action");
    dialog.set_default_response(Gtk::RESPONSE_CANCEL);
    return dialog.run() == Gtk::RESPONSE_ACCEPT;
}

}  // namespace kestrova::home
