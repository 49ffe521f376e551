/*
 * Builds the account dialogs: one-off questions and a notice written as coroutines, and the
 * progress dialog of a local wipe. The questions follow one path: makeDialog, texts and buttons,
 * show_all_children, then runDialog, whose response becomes the returned choice; a response other
 * than the offered choices counts as declining. DbRecoveryProgressDialog is driven by the notifier
 * instead: each state goes through recoveryDialogView into view_, which update() applies to the
 * widgets and the draw handlers read when GTK repaints. Closing it is refused while view_.busy is
 * set.
 */
#include "features/cloud_sync/account/widgets/account_dialogs.h"

#include <gdkmm/general.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "design/widgets/dialog_response.h"
#include "features/cloud_sync/account/widgets/account_styles.h"
#include "features/cloud_sync/engine/sync_environment.h"

namespace kestrova::cloud_account {
namespace {

// The label is managed, so the box owns it once packed; the returned reference lets a caller
// restyle it while the dialog lives.
Gtk::Label& addText(Gtk::Box& box, const std::string& text, const char* cssClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(60);
    if (cssClass != nullptr) {
        label->get_style_context()->add_class(cssClass);
    }
    box.pack_start(*label, Gtk::PACK_SHRINK);
    return *label;
}

// Runs `dialog` modally without a nested loop and answers its response.
Task<int> runDialog(std::shared_ptr<Gtk::Dialog> dialog) {
    const int response = co_await design::dialogResponse(dialog.get());
    // The shared_ptr parameter sits in the coroutine frame and keeps the dialog alive through the
    // wait. Hiding comes before the response is handed on, so the caller does not act with the
    // question still on screen.
    dialog->hide();
    co_return response;
}

std::shared_ptr<Gtk::Dialog> makeDialog(Gtk::Window* parent, const std::string& title) {
    ensureAccountStyles();
    // A toplevel window has no container to own it, so the shared_ptr does. The second argument
    // makes the dialog modal.
    auto dialog = std::make_shared<Gtk::Dialog>(title, true);
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    dialog->set_resizable(false);
    dialog->get_content_area()->set_border_width(20);
    dialog->get_content_area()->set_spacing(10);
    return dialog;
}

}  // namespace

// An empty result means no decision, as after Cancel. The dialog only asks; exporting and signing
// out are left to the caller.
Task<std::optional<cloud_sync::SignOutChoice>> askSignOutChoice(Gtk::Window* parent,
                                                                SignOutSummary summary) {
    auto dialog = makeDialog(parent, "Sign out and remove notes from this device?");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    addText(*column, "Signing out removes from this device:");
    for (const char* item :
         {"Your notes, folders and attachments", "AI chats and the assistant's memory",
          "Your encryption password", "Your sensitive notes PIN, if you set one",
          "Settings kept on this device"}) {
        addText(*column, std::string("\u2022  ") + item);
    }
    addText(*column, signOutExplanation(summary));
    if (const auto warning = unsyncedChangesWarning(summary)) {
        auto& label = addText(*column, *warning);
        // The text is escaped before it goes between the tags; a "<" or "&" in it would otherwise
        // be read as markup.
        label.set_markup("<b>" + Glib::Markup::escape_text(*warning) + "</b>");
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The scroller asks for the full height of its content, so a scroll bar appears only when less
    // room is given.
    scroller->set_propagate_natural_height(true);
    scroller->add(*column);
    dialog->get_content_area()->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    // Own responses use positive numbers because GTK's predefined ones are negative; 1 and 2
    // cannot be taken for Cancel or a close.
    dialog->add_button("Export notes", 1);
    dialog->add_button("Sign out and remove", 2)
        ->get_style_context()
        ->add_class("destructive-action");
    dialog->show_all_children();
    const int response = co_await runDialog(dialog);
    if (response == 1) {
        co_return cloud_sync::SignOutChoice::exportFirst;
    }
    if (response == 2) {
        co_return cloud_sync::SignOutChoice::signOut;
    }
    co_return std::nullopt;
}

Task<bool> confirmCloudAccountDeletion(Gtk::Window* parent) {
    auto dialog = makeDialog(parent, "Delete cloud account?");
    auto* content = dialog->get_content_area();
    addText(*content,
            "This deletes your synced cloud data and cloud account. Local notes and files on "
            "this device will remain.");
    addText(*content, "").set_markup("<b>Type DELETE to confirm.</b>");
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_placeholder_text("DELETE");
    content->pack_start(*entry, Gtk::PACK_SHRINK);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    auto* remove = dialog->add_button("Delete Cloud Account", Gtk::RESPONSE_ACCEPT);
    remove->get_style_context()->add_class("destructive-action");
    // The changed signal does not fire for the initial empty text, so the button has to start out
    // disabled here.
    remove->set_sensitive(false);
    // Blanks around the word are forgiven, but not its case: " DELETE " enables the button,
    // "delete" does not. It is disabled again as soon as the text stops matching. The captured
    // pointers stay valid because the dialog owns both widgets.
    entry->signal_changed().connect([entry, remove] {
        std::string text = entry->get_text();
        const auto begin = text.find_first_not_of(" \t");
        const auto end = text.find_last_not_of(" \t");
        text = begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
        remove->set_sensitive(text == "DELETE");
    });
    dialog->show_all_children();
    entry->grab_focus();
    const int response = co_await runDialog(dialog);
    co_return response == Gtk::RESPONSE_ACCEPT;
}

Task<bool> confirmAction(Gtk::Window* parent, std::string title, std::string message,
                         std::string confirmLabel, bool destructive) {
    auto dialog = makeDialog(parent, title);
    addText(*dialog->get_content_area(), message);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    auto* confirm = dialog->add_button(confirmLabel, Gtk::RESPONSE_ACCEPT);
    confirm->get_style_context()->add_class(destructive ? "destructive-action"
                                                        : "suggested-action");
    dialog->show_all_children();
    const int response = co_await runDialog(dialog);
    co_return response == Gtk::RESPONSE_ACCEPT;
}

// Answers whether the file may go on to be synced. An acceptable size returns true without a
// dialog; an oversized one shows a notice and returns false whatever the response.
Task<bool> confirmSyncableFileSize(Gtk::Widget* context, std::int64_t byteSize) {
    if (cloud_sync::isSyncableFileSize(byteSize)) {
        co_return true;
    }
    if (context == nullptr || !context->get_mapped()) {
        co_return false;  // the screen has gone: nobody to tell
    }
    // get_toplevel gives the topmost widget even when that is no window; the cast then yields
    // null, which makeDialog accepts.
    auto* parent = dynamic_cast<Gtk::Window*>(context->get_toplevel());
    auto dialog = makeDialog(parent, cloud_sync::kFileTooLargeTitle);
    dialog->get_content_area()->set_border_width(24);
    addText(*dialog->get_content_area(), cloud_sync::kFileTooLargeText);
    dialog->add_button("OK", Gtk::RESPONSE_OK);
    dialog->show_all_children();
    co_await runDialog(dialog);
    co_return false;
}

Task<bool> askCloudSyncInvite(Gtk::Window* parent) {
    auto dialog = makeDialog(parent, "Sync your notes");
    auto* content = dialog->get_content_area();
    content->set_size_request(360, -1);
    auto& first = addText(*content,
                          "Your notes stay on this device. Sign in to have them on all "
                          "your devices, encrypted before they leave this one.");
    first.set_justify(Gtk::JUSTIFY_CENTER);
    first.set_xalign(0.5);
    auto& second =
        addText(*content, "The server only sees what sync needs, like timestamps.", "dim-label");
    second.set_justify(Gtk::JUSTIFY_CENTER);
    second.set_xalign(0.5);
    dialog->add_button("Not now", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Sign in", Gtk::RESPONSE_ACCEPT)
        ->get_style_context()
        ->add_class("suggested-action");
    dialog->show_all_children();
    const int response = co_await runDialog(dialog);
    co_return response == Gtk::RESPONSE_ACCEPT;
}

// Either address may be missing, and the sentences then fall back to a neutral phrase. Nothing is
// changed here; the result names the way the user picked and is empty for "Not now".
Task<std::optional<cloud_sync::AccountMismatchChoice>> askAccountMismatchChoice(
    Gtk::Window* parent, std::optional<std::string> ownerEmail,
    std::optional<std::string> signedInEmail) {
    auto dialog = makeDialog(parent, "These notes belong to another account");
    auto* content = dialog->get_content_area();
    addText(*content,
            "The notes on this device sync with " + ownerEmail.value_or("another account") + ". " +
                (signedInEmail ? "You're signed in as " + *signedInEmail
                               : std::string("You're signed in with a different account")) +
                ", so sync is paused to keep the two accounts apart.");
    addText(*content, "Sign in to " + ownerEmail.value_or("that account") +
                          " to keep syncing these notes. Or export them, then remove them from "
                          "this device so " +
                          signedInEmail.value_or("this account") + " can sync.");
    dialog->add_button("Not now", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Export, then remove", 1);
    dialog->add_button("Sign in to the other account", 2)
        ->get_style_context()
        ->add_class("suggested-action");
    dialog->show_all_children();
    const int response = co_await runDialog(dialog);
    if (response == 1) {
        co_return cloud_sync::AccountMismatchChoice::exportThenRemove;
    }
    if (response == 2) {
        co_return cloud_sync::AccountMismatchChoice::signInToOwner;
    }
    co_return std::nullopt;
}

// Asks only for consent and deletes nothing itself. Only the destructive button's response gives
// true, so any other way out leaves the notes alone.
Task<bool> confirmRemoveLocalNotes(Gtk::Window* parent, std::optional<std::string> ownerEmail,
                                   std::optional<std::string> signedInEmail) {
    auto dialog = makeDialog(parent, "Remove the notes from this device?");
    auto* content = dialog->get_content_area();
    addText(*content,
            "This deletes the notes, folders, attachments and AI chats on this device, "
            "with the encryption password and sensitive notes PIN, so " +
                signedInEmail.value_or("this account") + " can sync. It can't be undone.");
    addText(*content,
            "Sensitive notes are in your export only if you ticked \u201cInclude "
            "sensitive notes\u201d.");
    addText(*content, "Notes that synced to " + ownerEmail.value_or("the other account") +
                          " stay in that account.");
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Remove notes", Gtk::RESPONSE_ACCEPT)
        ->get_style_context()
        ->add_class("destructive-action");
    dialog->show_all_children();
    const int response = co_await runDialog(dialog);
    co_return response == Gtk::RESPONSE_ACCEPT;
}

namespace {

constexpr int kCopyResponse = 1;
constexpr int kHomeResponse = 2;

Gdk::RGBA namedColour(Gtk::Widget& widget, const char* name, const char* fallback) {
    Gdk::RGBA colour;
    // A theme need not define the name, and lookup_color then returns false; the fixed fallback
    // makes sure a colour comes back.
    if (!widget.get_style_context()->lookup_color(name, colour)) {
        colour.set(fallback);
    }
    return colour;
}

}  // namespace

// The title is copied into the base class before baseTitle_ moves from it, since a base is
// constructed ahead of the members. The whole widget tree is built once here; later states change
// only texts, styling and visibility.
DbRecoveryProgressDialog::DbRecoveryProgressDialog(
    Gtk::Window* parent, std::string title,
    std::shared_ptr<cloud_sync::DbRecoveryNotifier> recovery)
    : Gtk::Dialog(title, true), recovery_(std::move(recovery)), baseTitle_(std::move(title)) {
    ensureAccountStyles();
    set_name("db-recovery-dialog");
    if (parent != nullptr) {
        set_transient_for(*parent);
    }
    set_deletable(false);
    set_resizable(false);
    auto* content = get_content_area();
    content->set_border_width(20);
    content->set_spacing(10);
    auto* timeline = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    timeline->set_size_request(360, -1);
    for (std::size_t i = 0; i < 4; ++i) {
        // Each StepWidgets sits behind its own unique_ptr, so its address stays the same when
        // steps_ grows. The boxes refer to these widgets directly and would be left dangling if
        // they moved.
        auto step = std::make_unique<StepWidgets>();
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* marker = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        step->spinner.set_size_request(22, 22);
        step->spinner.get_style_context()->add_class("account-step-spinner");
        step->circle.set_size_request(22, 22);
        // The handler keeps the index, not a mark, and so paints whatever view_ holds at the time.
        // Returning true ends the drawing there.
        step->circle.signal_draw().connect([this, i](const Cairo::RefPtr<Cairo::Context>& cr) {
            drawCircle(cr, i);
            return true;
        });
        marker->pack_start(step->spinner, Gtk::PACK_SHRINK);
        marker->pack_start(step->circle, Gtk::PACK_SHRINK);
        if (i < 3) {
            step->line.set_size_request(22, 16);
            step->line.signal_draw().connect([this, i](const Cairo::RefPtr<Cairo::Context>& cr) {
                drawLine(cr, i);
                return true;
            });
            marker->pack_start(step->line, Gtk::PACK_SHRINK);
        }
        step->label.set_xalign(0);
        step->label.set_valign(Gtk::ALIGN_START);
        step->label.set_margin_top(2);
        row->pack_start(*marker, Gtk::PACK_SHRINK);
        row->pack_start(step->label, Gtk::PACK_EXPAND_WIDGET);
        timeline->pack_start(*row, Gtk::PACK_SHRINK);
        steps_.push_back(std::move(step));
    }
    content->pack_start(*timeline, Gtk::PACK_SHRINK);
    detail_.set_xalign(0);
    detail_.set_line_wrap(true);
    detail_.set_max_width_chars(50);
    detail_.get_style_context()->add_class("dim-label");
    content->pack_start(detail_, Gtk::PACK_SHRINK);
    error_.set_xalign(0);
    error_.set_yalign(0);
    error_.set_selectable(true);
    error_.set_line_wrap(true);
    error_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    error_.set_max_width_chars(50);
    error_.get_style_context()->add_class("monospace");
    errorScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    errorScroll_.set_max_content_height(160);
    errorScroll_.set_propagate_natural_height(true);
    errorScroll_.add(error_);
    content->pack_start(errorScroll_, Gtk::PACK_SHRINK);
    // The three button pointers have to be set before the first update(), which shows, hides and
    // relabels them.
    copy_ = add_button("Copy details", kCopyResponse);
    close_ = add_button("Close", Gtk::RESPONSE_CLOSE);
    home_ = add_button("Go to home", kHomeResponse);
    home_->get_style_context()->add_class("suggested-action");
    signal_response().connect([this](int response) {
        if (response == kCopyResponse) {
            // Copying leaves the dialog open. Other responses close it, but only once no step is
            // running.
            if (view_.error) {
                Gtk::Clipboard::get()->set_text(*view_.error);
            }
        } else if (!view_.busy) {
            finish(response == kHomeResponse);
        }
    });
    // This makes the children visible, so it must come before update(), which hides what the state
    // does not need. Calling it later would bring back the hidden buttons, spinners and texts.
    show_all_children();
    recovery_->setListener([this](const cloud_sync::DbRecoveryState& state) { update(state); });
    update(recovery_->state());
}

DbRecoveryProgressDialog::~DbRecoveryProgressDialog() {
    // The listener captures this, while the notifier is shared and can outlive the dialog; a state
    // sent later would reach a destroyed object.
    recovery_->setListener({});
}

bool DbRecoveryProgressDialog::on_delete_event(GdkEventAny* /*event*/) {
    // Escape and the window manager's close arrive here: refused while a step runs.
    if (!view_.busy) {
        finish(false);
    }
    // True stops GTK's default handling, which would destroy the window; finish() hides it
    // instead.
    return true;
}

void DbRecoveryProgressDialog::finish(bool goHome) {
    hide();
    // Works on a copy, so the function object survives if the callback replaces onClosed_ or
    // destroys the dialog. No member is used after the call.
    if (auto closed = onClosed_) {
        closed(goHome);
    }
}

void DbRecoveryProgressDialog::update(const cloud_sync::DbRecoveryState& state) {
    // Replaced first, because the draws queued below read view_ and not the state. It has four
    // rows for any state, matching the four entries of steps_.
    view_ = recoveryDialogView(state, baseTitle_);
    set_title(view_.title);
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        StepWidgets& step = *steps_[i];
        const RecoveryStepMark mark = view_.steps[i].mark;
        step.label.set_text(view_.steps[i].label);
        const bool active = mark == RecoveryStepMark::active;
        step.label.set_opacity(mark == RecoveryStepMark::pending ? 0.45 : 1.0);
        Pango::AttrList attributes;
        // The list starts out empty on each update, so a step that is no longer active loses its
        // bold weight.
        if (active) {
            auto bold = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
            attributes.insert(bold);
        }
        step.label.set_attributes(attributes);
        // Spinner and circle share one place in the marker column: exactly one of them is set
        // visible.
        step.spinner.set_visible(active);
        step.circle.set_visible(!active);
        if (active) {
            step.spinner.start();
        } else {
            step.spinner.stop();
        }
        step.circle.queue_draw();
        step.line.queue_draw();
    }
    detail_.set_text(view_.detail.value_or(""));
    detail_.set_visible(view_.detail.has_value());
    error_.set_text(view_.error.value_or(""));
    errorScroll_.set_visible(view_.error.has_value());
    copy_->set_visible(view_.error.has_value());
    close_->set_visible(view_.closeLabel.has_value());
    close_->set_label(view_.closeLabel.value_or("Close"));
    home_->set_visible(view_.offersGoHome);
}

void DbRecoveryProgressDialog::drawCircle(const Cairo::RefPtr<Cairo::Context>& cr,
                                          std::size_t step) {
    // Guards against a draw before the first update(), when view_ has no rows.
    if (step >= view_.steps.size()) {
        return;
    }
    const RecoveryStepMark mark = view_.steps[step].mark;
    Gtk::Widget& area = steps_[step]->circle;
    Gdk::RGBA colour = area.get_style_context()->get_color(area.get_state_flags());
    if (mark == RecoveryStepMark::failed) {
        colour = namedColour(area, "error_color", "#c62828");
    } else if (mark == RecoveryStepMark::done) {
        colour = namedColour(area, "theme_selected_bg_color", "#1e88e5");
    } else {
        colour.set_alpha(colour.get_alpha() * 0.5);
    }
    const double c = 11.0;
    // The circle fills the 22 pixel area: the radius of 10.2 plus half of the 1.6 line width
    // reaches exactly 11, so an outline is not cut off at the edge.
    const double r = 11.0 - 0.8;
    cr->set_line_width(1.6);
    cr->arc(c, c, r, 0, 2 * M_PI);
    Gdk::Cairo::set_source_rgba(cr, colour);
    if (mark == RecoveryStepMark::pending) {
        cr->stroke();
        return;
    }
    cr->fill();
    cr->set_source_rgb(1, 1, 1);
    cr->set_line_width(2.0);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    if (mark == RecoveryStepMark::done) {
        cr->move_to(6.5, 11.5);
        cr->line_to(9.5, 14.5);
        cr->line_to(15.5, 8);
    } else {
        cr->move_to(7.5, 7.5);
        cr->line_to(14.5, 14.5);
        cr->move_to(14.5, 7.5);
        cr->line_to(7.5, 14.5);
    }
    cr->stroke();
}

void DbRecoveryProgressDialog::drawLine(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t step) {
    if (step >= view_.steps.size()) {
        return;
    }
    Gtk::Widget& area = steps_[step]->line;
    Gdk::RGBA colour = area.get_style_context()->get_color(area.get_state_flags());
    // Goes by done, not by the mark: with a failure at index 2, the lines under steps 0 and 1 are
    // coloured and the one under 2 stays faint.
    if (view_.steps[step].done) {
        colour = namedColour(area, "theme_selected_bg_color", "#1e88e5");
    } else {
        colour.set_alpha(colour.get_alpha() * 0.5);
    }
    Gdk::Cairo::set_source_rgba(cr, colour);
    // Starting at 10 with a width of 2 centres the line in the 22 pixel column, under the circle's
    // middle at 11.
    cr->rectangle(10, 0, 2, area.get_allocated_height());
    cr->fill();
}

}  // namespace kestrova::cloud_account
