/*
 * Lets the user set a new account password after following a reset link. The model holds the
 * phase, the errors and the saving state; the widgets hold only what is typed. Actions go to the
 * model as spawned tasks, and each change it reports runs refresh, which sets the whole page from
 * the model again. The constructor builds the widgets of all phases once, and refresh chooses
 * which of them are seen.
 */
#include "features/cloud_sync/account/widgets/reset_password_screen.h"

#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

namespace kestrova::cloud_account {
namespace {

void showIf(Gtk::Widget& widget, bool shown) {
    if (shown) {
        widget.show();
    } else {
        widget.hide();
    }
}

}  // namespace

ResetPasswordScreen::ResetPasswordScreen(std::shared_ptr<CloudAccount> account,
                                         ResetPasswordHooks hooks, std::string routeUri)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      hooks_(std::move(hooks)),
      model_(std::move(account), std::move(routeUri)),
      missing_(NoticeTone::offer, "mail-unread-symbolic",
               "This page needs the link from your reset email. Open that link in your browser, "
               "or request a new one from the sign-in screen."),
      done_(NoticeTone::success, "emblem-ok-symbolic",
            "Your new password is set and you are signed in here. Use it to sign in on your other "
            "devices; the encryption password you use there is unchanged."),
      error_(NoticeTone::error, "dialog-error-symbolic", "") {
    ensureAccountStyles();
    // Without a way back the page gets a plain title in place of the bar. Only goBack is tested
    // for being empty; goToSignIn and openApp are called as they are.
    if (hooks_.goBack) {
        pack_start(accountPageBar("Reset Password", [this] { hooks_.goBack(); }), Gtk::PACK_SHRINK);
    } else {
        auto* title = Gtk::make_managed<Gtk::Label>("Reset Password");
        title->get_style_context()->add_class("title");
        title->set_margin_top(12);
        pack_start(*title, Gtk::PACK_SHRINK);
    }
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
    body->set_border_width(24);
    body->set_halign(Gtk::ALIGN_CENTER);
    body->set_size_request(440, -1);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-password-symbolic", Gtk::ICON_SIZE_DIALOG);
    // The pixel size overrides the icon size given above.
    icon->set_pixel_size(80);
    body->pack_start(*icon, Gtk::PACK_SHRINK);
    heading_.get_style_context()->add_class("account-heading");
    body->pack_start(heading_, Gtk::PACK_SHRINK);
    body->pack_start(spinner_, Gtk::PACK_SHRINK);

    auto* intro =
        Gtk::make_managed<Gtk::Label>("Choose a new password for signing in to Kestrova.");
    form_.pack_start(*intro, Gtk::PACK_SHRINK);
    // Handles each entry together with its own error label, so that each error sits directly under
    // its field.
    for (auto [entry, error, hint] :
         {std::tuple{&password_, &passwordError_, "At least 6 characters"},
          std::tuple{&confirm_, &confirmError_, "Re-enter your new password"}}) {
        entry->set_placeholder_text(hint);
        entry->set_visibility(false);
        entry->set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
        error->get_style_context()->add_class("account-error-text");
        error->set_xalign(0);
        error->set_no_show_all(true);
        form_.pack_start(*entry, Gtk::PACK_SHRINK);
        form_.pack_start(*error, Gtk::PACK_SHRINK);
    }
    password_.set_tooltip_text("New password");
    confirm_.set_tooltip_text("Confirm new password");
    save_.set_size_request(-1, 48);
    save_.get_style_context()->add_class("suggested-action");
    form_.pack_start(save_, Gtk::PACK_SHRINK);
    body->pack_start(form_, Gtk::PACK_SHRINK);
    body->pack_start(missing_, Gtk::PACK_SHRINK);
    signIn_.set_size_request(-1, 48);
    body->pack_start(signIn_, Gtk::PACK_SHRINK);
    body->pack_start(done_, Gtk::PACK_SHRINK);
    open_.set_size_request(-1, 48);
    open_.get_style_context()->add_class("suggested-action");
    body->pack_start(open_, Gtk::PACK_SHRINK);
    body->pack_start(error_, Gtk::PACK_SHRINK);
    // Belongs to no phase: refresh never touches it, so it stays visible throughout.
    body->pack_start(*Gtk::make_managed<NoticeBox>(
                         NoticeTone::info, "changes-prevent-symbolic",
                         "Account Password Only\nThis changes the password you sign in with. Your "
                         "encryption password is separate and stays as it is: nobody, including "
                         "Kestrova, can reset it, and your notes on this device are untouched."),
                     Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*body);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    // Shared by the button and by Enter in the second field. The texts go to the model as typed;
    // its complaints come back through refresh as passwordError and confirmError.
    auto save = [this] {
        spawn(model_.savePassword(password_.get_text(), confirm_.get_text()), "reset password");
    };
    save_.signal_clicked().connect(save);
    confirm_.signal_activate().connect(save);
    password_.signal_activate().connect([this] { confirm_.grab_focus(); });
    signIn_.signal_clicked().connect([this] { hooks_.goToSignIn(); });
    open_.signal_clicked().connect([this] { hooks_.openApp(); });
    // Connected before the link check starts, so that the changes the check reports reach the
    // page.
    model_.setOnChanged([this] { refresh(); });
    // Must come before refresh: it shows the widgets of all phases at once, and refresh then hides
    // those that do not fit the current one.
    show_all();
    refresh();
    spawn(model_.checkRecoveryLink(), "reset link");
}

// Sets everything from the model and keeps no memory of the last phase, so it can run at any time
// and any number of times.
void ResetPasswordScreen::refresh() {
    using cloud_sync::RecoveryPhase;
    const RecoveryPhase phase = model_.phase();
    // Both checking and ready read "Set a New Password", so the heading stays put when the check
    // succeeds.
    heading_.set_text(phase == RecoveryPhase::done      ? "Password Set"
                      : phase == RecoveryPhase::missing ? "Open Your Reset Link"
                                                        : "Set a New Password");
    // One spinner serves two waits: the link check, when the form is hidden, and a save, when it
    // takes the place of the button.
    showIf(spinner_, phase == RecoveryPhase::checking || model_.isSaving());
    if (spinner_.get_visible()) {
        spinner_.start();
    }
    showIf(form_, phase == RecoveryPhase::ready);
    showIf(save_, !model_.isSaving());
    passwordError_.set_text(model_.passwordError().value_or(""));
    showIf(passwordError_, model_.passwordError().has_value());
    confirmError_.set_text(model_.confirmError().value_or(""));
    showIf(confirmError_, model_.confirmError().has_value());
    showIf(missing_, phase == RecoveryPhase::missing);
    // Replaces the built-in advice only when the model gives a reason; without one the text about
    // the reset email stays.
    if (phase == RecoveryPhase::missing && model_.errorMessage()) {
        missing_.setText(*model_.errorMessage());
    }
    showIf(signIn_, phase == RecoveryPhase::missing);
    showIf(done_, phase == RecoveryPhase::done);
    showIf(open_, phase == RecoveryPhase::done);
    // The password has been set, so the typed copies are removed from the entries.
    if (phase == RecoveryPhase::done) {
        password_.set_text("");
        confirm_.set_text("");
    }
    // In the missing phase the message already stands in the notice above, so showing it here too
    // would say it twice.
    showIf(error_, model_.errorMessage().has_value() && phase != RecoveryPhase::missing);
    error_.setText(model_.errorMessage().value_or(""));
}

}  // namespace kestrova::cloud_account
