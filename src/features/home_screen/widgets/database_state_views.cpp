/*
 * Builds the widgets that stand in for the notes while the database is loading, being recovered or
 * unreadable, and the two dialogs that guard destructive choices. DatabaseLoadingView is a stack
 * of four pages, and setRecovery picks the page from the last RecoveryView and the slow flag, both
 * kept in members so that either can change alone. recoveryView reduces the recovery engine's
 * phases to the three that the stack knows. NotesLoadErrorView is one column whose parts setBusy
 * shows or hides. Neither view does any recovery work itself: buttons call the functions in
 * RecoveryActions, and the owner reports progress back through the setters.
 */
#include "features/home_screen/widgets/database_state_views.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <exception>

namespace kestrova::home {

namespace {

// Returns the label it was given, so a call can sit directly inside pack_start. The cap of 56
// characters matters because a wrapping label otherwise asks for the natural width of its whole
// text and would widen the column.
Gtk::Label& muted(Gtk::Label& label) {
    label.get_style_context()->add_class("dim-label");
    label.set_justify(Gtk::JUSTIFY_CENTER);
    label.set_line_wrap(true);
    label.set_max_width_chars(56);
    return label;
}

Gtk::Button& withIcon(Gtk::Button& button, const char* icon) {
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    // GTK hides the image of a button that also has a label unless the gtk-button-images setting
    // is on; this shows the icon whatever that setting says.
    button.set_always_show_image(true);
    // In a vertical box a button fills the full width by default; centring keeps it as wide as its
    // content.
    button.set_halign(Gtk::ALIGN_CENTER);
    return button;
}

}  // namespace

// Each running phase carries its step and detail but no error; a failure carries the error but no
// step or detail, so text from the interrupted step doesn't linger on the failure page.
RecoveryView recoveryView(const cloud_sync::DbRecoveryState& state) {
    using cloud_sync::DbRecoveryPhase;
    // There is no default case, so a compiler that warns about unhandled enum values can point
    // here when a phase is added. Until it is handled, such a phase would fall through to the idle
    // view below.
    switch (state.phase) {
        case DbRecoveryPhase::closing:
        case DbRecoveryPhase::deletingStorage:
        case DbRecoveryPhase::verifying:
        case DbRecoveryPhase::reopening:
        case DbRecoveryPhase::resyncing:
            return {.phase = RecoveryView::Phase::running,
                    .stepIndex = state.stepIndex(),
                    .message = state.message,
                    .detail = state.detail,
                    .errorDetails = std::nullopt};
        case DbRecoveryPhase::failed:
            return {.phase = RecoveryView::Phase::failed,
                    .stepIndex = std::nullopt,
                    .message = state.message,
                    .detail = std::nullopt,
                    .errorDetails = state.error};
        case DbRecoveryPhase::idle:
        case DbRecoveryPhase::success:
            break;
    }
    // A default RecoveryView has phase idle, which makes setRecovery go back to the loader or the
    // slow page.
    return {};
}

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
    // The pixel size set next overrides the icon size, so the size given here has no effect.
    icon->set_from_icon_name("drive-harddisk-symbolic", Gtk::ICON_SIZE_INVALID);
    icon->set_pixel_size(48);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<b>Still loading your database</b>");
    auto* text = Gtk::make_managed<Gtk::Label>(
        "This is taking longer than expected. If it stays stuck, you can recover the local "
        "database.");
    setSignedIn(signedIn);
    withIcon(recover_, "view-refresh-symbolic").get_style_context()->add_class("suggested-action");
    withIcon(retry_, "view-refresh-symbolic");
    withIcon(data_, "emblem-system-symbolic").set_relief(Gtk::RELIEF_NONE);
    recover_.signal_clicked().connect([this] {
        // Calling an empty std::function throws std::bad_function_call, so an owner may leave out
        // actions it doesn't offer; the button then does nothing. The other click handlers make
        // the same check.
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
    slowBox_.pack_start(muted(slowNote_), Gtk::PACK_SHRINK);
    add(slowBox_, "slow");
    // Both builders add their page to the stack, so they have to run before show_all, which makes
    // the pages visible.
    buildProgress();
    buildFailure();
    show_all();
    // A GtkStack switches only to a child that is itself visible, so this comes after show_all.
    set_visible_child("loader");
}

void DatabaseLoadingView::buildProgress() {
    progressBox_.set_halign(Gtk::ALIGN_CENTER);
    progressBox_.set_valign(Gtk::ALIGN_CENTER);
    progressBox_.set_border_width(24);
    progressSpinner_.set_size_request(36, 36);
    // Same rule as for the loader's spinner: it runs only while its page is mapped, so switching
    // pages starts and stops it without any call from setRecovery.
    progressSpinner_.signal_map().connect([this] { progressSpinner_.start(); });
    progressSpinner_.signal_unmap().connect([this] { progressSpinner_.stop(); });
    step_.set_name("home-recovery-step");
    // The step line and the detail are optional. Leaving them out of show_all keeps them hidden
    // until setRecovery has something to put in them.
    step_.set_no_show_all(true);
    step_.get_style_context()->add_class("dim-label");
    progressDetail_.set_no_show_all(true);
    progressBox_.pack_start(progressSpinner_, Gtk::PACK_SHRINK);
    progressBox_.pack_start(step_, Gtk::PACK_SHRINK);
    progressBox_.pack_start(progressMessage_, Gtk::PACK_SHRINK);
    progressBox_.pack_start(muted(progressDetail_), Gtk::PACK_SHRINK);
    add(progressBox_, "progress");
}

void DatabaseLoadingView::buildFailure() {
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    // With no horizontal scrolling the page takes its width from the content; a window too low for
    // the whole failure page scrolls vertically instead of cutting off the buttons.
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(failureBox_);
    failureBox_.set_halign(Gtk::ALIGN_CENTER);
    failureBox_.set_valign(Gtk::ALIGN_CENTER);
    failureBox_.set_border_width(24);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_INVALID);
    icon->set_pixel_size(48);
    icon->get_style_context()->add_class("error");
    // The details: a rounded box at most 200 high, scrolling, selectable monospace text.
    auto* detailsScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    detailsScroll->set_name("home-recovery-error-details");
    detailsScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    detailsScroll->set_max_content_height(200);
    // Lets the box ask for the height of its text, so a one-line error gets a low box and a long
    // one grows to the maximum before it scrolls. Without this a scrolled window asks only for its
    // small minimum height.
    detailsScroll->set_propagate_natural_height(true);
    detailsScroll->set_shadow_type(Gtk::SHADOW_IN);
    failureDetails_.set_selectable(true);
    failureDetails_.set_line_wrap(true);
    // Breaks inside a word when it must: error text can hold long unbroken runs such as file
    // paths, and this box can't scroll sideways.
    failureDetails_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    failureDetails_.set_max_width_chars(56);
    failureDetails_.set_xalign(0);
    failureDetails_.set_yalign(0);
    failureDetails_.set_margin_start(10);
    failureDetails_.set_margin_end(10);
    failureDetails_.set_margin_top(8);
    failureDetails_.set_margin_bottom(8);
    failureDetails_.get_style_context()->add_class("monospace");
    detailsScroll->add(failureDetails_);
    withIcon(copyDetails_, "edit-copy-symbolic");
    withIcon(tryAgain_, "view-refresh-symbolic").get_style_context()->add_class("suggested-action");
    withIcon(failureData_, "emblem-system-symbolic").set_relief(Gtk::RELIEF_NONE);
    copyDetails_.signal_clicked().connect([this] {
        // Exactly what the box shows, the fallback line included.
        Gtk::Clipboard::get()->set_text(failureDetails_.get_text());
        if (actions_.detailsCopied) {
            actions_.detailsCopied();
        }
    });
    // Uses recoverAgain rather than recover, because the first recovery was already confirmed and
    // this one should not ask again.
    tryAgain_.signal_clicked().connect([this] {
        if (actions_.recoverAgain) {
            actions_.recoverAgain();
        }
    });
    failureData_.signal_clicked().connect([this] {
        if (actions_.dataSettings) {
            actions_.dataSettings();
        }
    });
    failureBox_.pack_start(*icon, Gtk::PACK_SHRINK);
    failureBox_.pack_start(failureMessage_, Gtk::PACK_SHRINK);
    failureBox_.pack_start(*detailsScroll, Gtk::PACK_SHRINK);
    failureBox_.pack_start(copyDetails_, Gtk::PACK_SHRINK);
    failureBox_.pack_start(tryAgain_, Gtk::PACK_SHRINK);
    failureBox_.pack_start(failureData_, Gtk::PACK_SHRINK);
    add(*scroll, "failed");
}

void DatabaseLoadingView::setSignedIn(bool signedIn) {
    slowNote_.set_text(signedIn
                           ? "Recovery clears local data. Cloud data can be restored by syncing."
                           : "Recovery clears local data. Sign in to sync cloud data afterward.");
}

// Slowness alone doesn't choose the page. If it is set while a recovery runs, the progress page
// stays, and the slow page appears once an idle recovery arrives.
void DatabaseLoadingView::setSlow(bool slow) {
    slow_ = slow;
    setRecovery(recovery_);
}

void DatabaseLoadingView::setRecovery(const RecoveryView& recovery) {
    // setSlow passes recovery_ itself, so this can be a self-assignment; that leaves the strings
    // and optionals unchanged.
    recovery_ = recovery;
    switch (recovery.phase) {
        case RecoveryView::Phase::running: {
            step_.set_visible(recovery.stepIndex.has_value());
            if (recovery.stepIndex) {
                // The index counts from zero: 0 reads "Step 1 of 4" and 3 reads "Step 4 of 4". The
                // total is fixed text, so it has to change with the number of steps.
                step_.set_text("Step " + std::to_string(*recovery.stepIndex + 1) + " of 4");
            }
            // The message goes into markup for the bold tags, so it must be escaped; a bare "&" or
            // "<" would make the markup invalid.
            progressMessage_.set_markup("<b>" +
                                        Glib::Markup::escape_text(recovery.message.empty()
                                                                      ? "Recovering…"
                                                                      : recovery.message) +
                                        "</b>");
            progressDetail_.set_visible(recovery.detail.has_value());
            // Also clears the old text when there is no detail, so a hidden label holds nothing
            // stale.
            progressDetail_.set_text(recovery.detail.value_or(""));
            set_visible_child("progress");
            return;
        }
        case RecoveryView::Phase::failed:
            failureMessage_.set_markup("<b>" +
                                       Glib::Markup::escape_text(recovery.message.empty()
                                                                     ? "Recovery failed"
                                                                     : recovery.message) +
                                       "</b>");
            // A missing error and an empty one both give the fallback line. This is plain text
            // rather than markup, so it needs no escaping.
            failureDetails_.set_text(recovery.errorDetails && !recovery.errorDetails->empty()
                                         ? *recovery.errorDetails
                                         : "No additional details.");
            set_visible_child("failed");
            return;
        case RecoveryView::Phase::idle:
            set_visible_child(slow_ ? "slow" : "loader");
            return;
    }
}

// Blocks a second recovery or retry from the slow page while one is under way; data management
// stays available there.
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
    replace_.set_relief(Gtk::RELIEF_NONE);
    replace_.set_halign(Gtk::ALIGN_CENTER);
    replace_.set_name("home-replace-with-cloud");
    withIcon(data_, "emblem-system-symbolic").set_relief(Gtk::RELIEF_NONE);
    retry_.signal_clicked().connect([this] {
        if (actions_.retry) {
            actions_.retry();
        }
    });
    replace_.signal_clicked().connect([this] {
        // The action is checked first, so the user is never asked to confirm something that has no
        // handler. The dialog blocks until it is answered, and only an accepted one goes on.
        if (actions_.replaceWithCloud && confirmReplaceWithCloud(*this)) {
            actions_.replaceWithCloud();
        }
    });
    data_.signal_clicked().connect([this] {
        if (actions_.dataSettings) {
            actions_.dataSettings();
        }
    });
    // What went wrong in words and SQLite's code (the raw text is in the error log): folded away,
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
    pack_start(replace_, Gtk::PACK_SHRINK);
    pack_start(data_, Gtk::PACK_SHRINK);
    pack_start(spinner_, Gtk::PACK_SHRINK);
    pack_start(replacing_, Gtk::PACK_SHRINK);
    pack_start(muted(error_), Gtk::PACK_SHRINK);
    pack_start(detailsExpander_, Gtk::PACK_SHRINK);
    // Has to come before the two setters: they hide the parts that don't apply at the start, and
    // show_all would bring those back.
    show_all();
    setError(error);
    setBusy(busy);
}

void NotesLoadErrorView::setError(const NotesLoadErrorText& error) {
    error_.set_text(error.message);
    details_.set_text(error.details);
    // Without details the expander is hidden, so there is no "Details" heading that opens onto
    // nothing.
    detailsExpander_.set_visible(!error.details.empty());
}

void NotesLoadErrorView::setCanReplaceWithCloud(bool can) {
    canReplace_ = can;
    // Applies the current busy state again, so the rule for which buttons show stays in setBusy
    // alone.
    setBusy(busy_);
}

// While busy, the three buttons give way to the spinner and its label. Otherwise retry shows with
// exactly one of the other two: with busy false and canReplace_ true, replace_ appears and data_
// is hidden; with canReplace_ false it is the reverse.
void NotesLoadErrorView::setBusy(bool busy) {
    busy_ = busy;
    retry_.set_visible(!busy);
    replace_.set_visible(!busy && canReplace_);
    data_.set_visible(!busy && !canReplace_);
    spinner_.set_visible(busy);
    replacing_.set_visible(busy);
    if (busy) {
        spinner_.start();
    } else {
        spinner_.stop();
    }
}

// cloudSyncAllowed changes only the wording. The caller must do the recovery itself when this
// returns true.
bool confirmDatabaseRecovery(Gtk::Widget& context, bool cloudSyncAllowed) {
    // For a widget that isn't in a window, get_toplevel gives its topmost ancestor, which is no
    // Gtk::Window. The cast is then null and the dialog opens without a parent.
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
    // Enter therefore cancels, so a stray key press can't start the recovery.
    dialog.set_default_response(Gtk::RESPONSE_CANCEL);
    // run() spins a nested main loop until the dialog is answered. Escape or closing the dialog
    // gives a response other than ACCEPT, so both count as a refusal.
    return dialog.run() == Gtk::RESPONSE_ACCEPT;
}

// Works like the recovery confirmation, but its text warns of real loss: the local notes are
// deleted rather than set aside, and unsynced changes go with them.
bool confirmReplaceWithCloud(Gtk::Widget& context) {
    auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel());
    Gtk::MessageDialog dialog("Replace this device's notes?", false, Gtk::MESSAGE_WARNING,
                              Gtk::BUTTONS_NONE, true);
    if (window != nullptr) {
        dialog.set_transient_for(*window);
    }
    dialog.set_name("database-replace-confirm");
    dialog.set_secondary_text(
        "This deletes the notes on this device and downloads your synced notes again. Anything "
        "that hasn't finished syncing is lost. Nothing in the cloud changes.");
    dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("Delete and download again", Gtk::RESPONSE_ACCEPT)
        ->get_style_context()
        ->add_class("destructive-action");
    // Cancel is the default here too, so deleting takes a deliberate choice of the other button.
    dialog.set_default_response(Gtk::RESPONSE_CANCEL);
    return dialog.run() == Gtk::RESPONSE_ACCEPT;
}

}  // namespace kestrova::home
