/*
 * Asks for the encryption password in a modal dialog and hands the typed text to a callback or a
 * coroutine. submit is the gate: it checks the entries, and only when they pass does it store the
 * password and respond OK. The response handler in showEncryptionPasswordDialog owns the dialog,
 * reports one answer and lets the dialog go. askEncryptionPassword wraps that callback so that a
 * coroutine can wait for the answer.
 */
#include "features/cloud_sync/account/widgets/encryption_password_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>

#include "core/async/completer.h"
#include "features/cloud_sync/account/encryption_password_rule.h"
#include "features/cloud_sync/account/widgets/account_styles.h"

namespace kestrova::cloud_account {

EncryptionPasswordDialog::EncryptionPasswordDialog(Gtk::Window* parent, bool isNewPassword,
                                                   const std::string& message)
    : Gtk::Dialog(isNewPassword ? "Set Encryption Password" : "Enter Encryption Password", true),
      isNewPassword_(isNewPassword) {
    ensureAccountStyles();
    if (parent != nullptr) {
        set_transient_for(*parent);
        // At most 900 wide with a margin of 24, and at most 80% of the window's height.
        const int width = std::min(900, std::max(280, parent->get_width() - 48));
        // The second limit of 520 decides on wide windows: a parent 1200 wide gives 900 and then
        // 520, one 400 wide gives 352, and one 300 wide gives 252, raised to 280. The height of -1
        // leaves it to the content.
        set_default_size(std::min(width, 520), -1);
    }
    set_resizable(false);
    auto* content = get_content_area();
    content->set_spacing(10);
    content->set_border_width(24);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    auto addText = [column](const std::string& text, bool small) {
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->set_line_wrap(true);
        label->set_xalign(0);
        label->set_max_width_chars(56);
        if (small) {
            label->get_style_context()->add_class("dim-label");
        }
        column->pack_start(*label, Gtk::PACK_SHRINK);
    };
    addText(message, false);
    if (isNewPassword) {
        addText("No one can recover a lost encryption password, not even Kestrova.", false);
        addText(kEncryptionPasswordRule, true);
    }
    // Captures locals by reference, so it may run only inside this constructor. The hint doubles
    // as the tooltip because a placeholder disappears once something is typed.
    auto setUpEntry = [&](Gtk::Entry& entry, const char* label) {
        entry.set_placeholder_text(label);
        entry.set_tooltip_text(label);
        entry.set_visibility(false);
        entry.set_invisible_char(U'\u2022');
        entry.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
        addRevealButton(entry);
        column->pack_start(entry, Gtk::PACK_SHRINK);
    };
    setUpEntry(password_, "Encryption Password");
    // The confirm entry joins the layout only in set mode. Enter then moves from the first field
    // to the second and submits from there; with one field it submits at once.
    if (isNewPassword) {
        setUpEntry(confirm_, "Confirm Password");
        password_.signal_activate().connect([this] { confirm_.grab_focus(); });
        confirm_.signal_activate().connect([this] { submit(); });
    } else {
        password_.signal_activate().connect([this] { submit(); });
    }
    error_.get_style_context()->add_class("account-error-text");
    error_.set_xalign(0);
    error_.set_line_wrap(true);
    // As wide as the texts above: a longer error otherwise asks for one line its room cannot
    // give, and its second line went under the buttons.
    error_.set_max_width_chars(56);
    // Keeps show_all_children below from revealing the empty error line. Its visibility also
    // carries meaning, since errorText takes a hidden label as no error.
    error_.set_no_show_all(true);
    column->pack_start(error_, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    // A parent without a height yet would give a limit of 0, so the limit is left unset then. A
    // parent 700 high allows 560 before the texts and fields scroll; the buttons stay outside the
    // scroller.
    if (parent != nullptr && parent->get_height() > 0) {
        scroller->set_max_content_height(parent->get_height() * 8 / 10);
    }
    scroller->add(*column);
    content->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    add_button("Cancel", Gtk::RESPONSE_CANCEL);
    // A click on a dialog button emits its response by itself. RESPONSE_NONE is the one the
    // response handler ignores, so the dialog stays open until submit has checked the entries and
    // responds OK.
    auto* confirmButton =
        add_button(isNewPassword ? "Set Password" : "Continue", Gtk::RESPONSE_NONE);
    confirmButton->get_style_context()->add_class("suggested-action");
    confirmButton->signal_clicked().connect([this] { submit(); });
    show_all_children();
    password_.grab_focus();
}

// The handlers hold the entry by reference and sit on that entry's own signals, so they cannot
// outlive it. Pass an entry that stays at its address, such as a member.
void EncryptionPasswordDialog::addRevealButton(Gtk::Entry& entry) {
    entry.set_icon_from_icon_name("view-conceal-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    entry.set_icon_tooltip_text("Hold to show", Gtk::ENTRY_ICON_SECONDARY);
    // Shown only while the eye is held down.
    entry.signal_icon_press().connect([&entry](Gtk::EntryIconPosition, const GdkEventButton*) {
        entry.set_visibility(true);
        entry.set_icon_from_icon_name("view-reveal-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    });
    entry.signal_icon_release().connect([&entry](Gtk::EntryIconPosition, const GdkEventButton*) {
        entry.set_visibility(false);
        entry.set_icon_from_icon_name("view-conceal-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    });
}

// Goes by visibility and not by the text, because submit hides the label without clearing it: an
// old message may still be in there.
std::optional<std::string> EncryptionPasswordDialog::errorText() const {
    if (!error_.get_visible()) {
        return std::nullopt;
    }
    return std::string(error_.get_text());
}

// Compares the two entries first, and only in set mode, so "abc" against "abd" reports the
// mismatch before the rule is tried. A failed check shows its message and leaves result_
// untouched.
void EncryptionPasswordDialog::submit() {
    const std::string password = password_.get_text();
    std::optional<std::string> message;
    if (isNewPassword_ && std::string(confirm_.get_text()) != password) {
        message = "Passwords do not match.";
    } else {
        message = validateEncryptionPassword(password, isNewPassword_);
    }
    if (message) {
        error_.set_text(*message);
        error_.show();
        return;
    }
    error_.hide();
    // Must come before response, which runs the handler at once; that handler reads result() to
    // answer the caller.
    result_ = password;
    response(Gtk::RESPONSE_OK);
}

// Fills the confirm entry too in set mode, so that a retry passes the comparison without typing
// the password again. An empty error hides the error line.
void EncryptionPasswordDialog::keepTyped(const std::string& password, const std::string& error) {
    password_.set_text(password);
    if (isNewPassword_) {
        confirm_.set_text(password);
    }
    // Puts the cursor after the last character, ready for a correction.
    password_.set_position(-1);
    error_.set_text(error);
    error_.set_visible(!error.empty());
}

void showEncryptionPasswordDialog(Gtk::Window* parent, bool isNewPassword, std::string message,
                                  std::function<void(std::optional<std::string>)> done,
                                  std::optional<TypedPassword> typed) {
    auto dialog = std::make_shared<EncryptionPasswordDialog>(parent, isNewPassword, message);
    if (typed) {
        dialog->keepTyped(typed->password, typed->error);
    }
    // The handler on the dialog's own signal holds the holder, and the holder owns the dialog.
    // This cycle keeps the dialog alive after this function returns, and it ends when the handler
    // resets the holder.
    auto holder = std::make_shared<std::shared_ptr<EncryptionPasswordDialog>>(dialog);
    dialog->signal_response().connect([holder, done = std::move(done)](int response) {
        // The local copy keeps the dialog alive past the reset below. A later response finds the
        // holder empty and returns, so `done` is called at most once.
        auto dialog = *holder;
        if (!dialog || response == Gtk::RESPONSE_NONE) {
            return;  // the confirm button: submit decides
        }
        holder->reset();
        dialog->hide();
        if (done) {
            // Any other response, such as closing the window, counts as "Cancel" and gives none.
            done(response == Gtk::RESPONSE_OK ? dialog->result() : std::nullopt);
        }
        // Destroyed on a later turn, outside its own signal.
        Glib::signal_idle().connect_once([dialog] {});
    });
    dialog->show();
}

Task<std::optional<std::string>> askEncryptionPassword(Gtk::Window* parent, bool isNewPassword,
                                                       std::string message,
                                                       std::optional<TypedPassword> typed) {
    // The callback completes a copy of `answer` while the coroutine waits on the original's
    // future, so copies have to share one state.
    Completer<std::optional<std::string>> answer;
    showEncryptionPasswordDialog(
        parent, isNewPassword, std::move(message),
        [answer](std::optional<std::string> value) mutable { answer.complete(std::move(value)); },
        std::move(typed));
    co_return co_await answer.future();
}

}  // namespace kestrova::cloud_account
