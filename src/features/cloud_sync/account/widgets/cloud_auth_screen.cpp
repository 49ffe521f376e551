/*
 * Builds the sign-in page and keeps it in step with a CloudAuthModel. The widgets for the
 * different modes (sign-in, sign-up, password reset, connected) are created once in the
 * constructor, and refresh() then decides which are visible and what they say. User input goes one
 * way, from a signal handler into the model's fields or operations; changes come back through the
 * model's callback, the account listener or the indicator watch, which all call refresh(). The
 * updating_ flag keeps the two directions apart, so that text written by pushFields() is not taken
 * for typing.
 */
#include "features/cloud_sync/account/widgets/cloud_auth_screen.h"

#include <glibmm/main.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/linkbutton.h>
#include <gtkmm/scrolledwindow.h>

#include "core/async/task.h"
#include "features/cloud_sync/account/sync_indicator_rules.h"

namespace kestrova::cloud_account {
namespace {

// no_show_all keeps an empty error line hidden when show_all() runs over the page; setFieldError()
// shows it when there is a message.
void setUpFieldError(Gtk::Label& label) {
    label.get_style_context()->add_class("account-error-text");
    label.set_xalign(0);
    label.set_no_show_all(true);
}

void showIf(Gtk::Widget& widget, bool shown) {
    if (shown) {
        widget.show();
    } else {
        widget.hide();
    }
}

// No message both clears and hides the label. A message that is present but empty would still show
// the label, as the test is for presence and not for length.
void setFieldError(Gtk::Label& label, const std::optional<std::string>& message) {
    label.set_text(message.value_or(""));
    showIf(label, message.has_value());
}

// A width of -1 leaves the width to the layout, while 48 is the least height in pixels. The button
// is returned so that the call can sit inside pack_start().
Gtk::Button& fullWidth(Gtk::Button& button, bool accent) {
    button.set_size_request(-1, 48);
    if (accent) {
        button.get_style_context()->add_class("suggested-action");
    }
    return button;
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// indicator_ and watchIndicator_ copy from hooks before model_ moves it away, and model_ reads
// account_, so all three must be declared ahead of model_.
CloudAuthScreen::CloudAuthScreen(std::shared_ptr<CloudAccount> account, CloudAuthHooks hooks,
                                 std::string routeUri, std::string passwordResetRedirect,
                                 std::function<void()> goBack, std::string termsUrl,
                                 std::string privacyUrl)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      account_(std::move(account)),
      indicator_(hooks.indicator),
      watchIndicator_(hooks.watchIndicator),
      model_(std::make_unique<CloudAuthModel>(account_, std::move(hooks), std::move(routeUri),
                                              std::move(passwordResetRedirect))),
      termsUrl_(std::move(termsUrl)),
      privacyUrl_(std::move(privacyUrl)),
      resetInfo_(NoticeTone::info, "dialog-information-symbolic",
                 "You'll get an email with a link; it opens in your browser. This resets the "
                 "password you sign in with, not your encryption password, which nobody can "
                 "reset for you."),
      resetSent_(NoticeTone::success, "mail-read-symbolic", ""),
      createInfo_(NoticeTone::info, "dialog-information-symbolic",
                  "This project requires email verification before the first sync sign-in."),
      unconfirmedText_(NoticeTone::warning, "mail-unread-symbolic", ""),
      verificationText_(NoticeTone::offer, "mail-unread-symbolic", ""),
      success_(NoticeTone::success, "emblem-ok-symbolic", ""),
      error_(NoticeTone::error, "dialog-error-symbolic", "") {
    ensureAccountStyles();
    pack_start(accountPageBar("Cloud Sync", std::move(goBack)), Gtk::PACK_SHRINK);

    // There is no horizontal scrolling, so the window must be at least as wide as the body asks
    // for; a body that is too tall scrolls vertically.
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    body_.set_border_width(24);
    body_.set_halign(Gtk::ALIGN_CENTER);
    body_.set_valign(Gtk::ALIGN_START);
    body_.set_size_request(std::min(900, 460), -1);
    scroller->add(body_);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    icon_.set_from_icon_name("emblem-synchronizing-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon_.set_pixel_size(80);
    heading_.get_style_context()->add_class("account-heading");
    syncStatus_.set_name("cloud-auth-sync-status");
    syncStatus_.set_justify(Gtk::JUSTIFY_CENTER);
    syncStatus_.set_line_wrap(true);
    syncStatus_.set_max_width_chars(48);
    intro_.set_justify(Gtk::JUSTIFY_CENTER);
    intro_.set_line_wrap(true);
    // The packing order from here on is the order on the page from top to bottom. Parts that
    // refresh() hides take no room, so alternatives can simply be packed one after the other. The
    // casts give the list a single element type, which the loop needs to deduce it.
    for (Gtk::Widget* w :
         {static_cast<Gtk::Widget*>(&icon_), static_cast<Gtk::Widget*>(&heading_),
          static_cast<Gtk::Widget*>(&syncStatus_), static_cast<Gtk::Widget*>(&connectedEmail_),
          static_cast<Gtk::Widget*>(&connectedId_), static_cast<Gtk::Widget*>(&intro_)}) {
        body_.pack_start(*w, Gtk::PACK_SHRINK);
    }
    body_.pack_start(resetInfo_, Gtk::PACK_SHRINK);
    body_.pack_start(resetSent_, Gtk::PACK_SHRINK);
    body_.pack_start(createInfo_, Gtk::PACK_SHRINK);

    // The text and its buttons share one box, so refresh() shows or hides the group with a single
    // call.
    unconfirmed_.pack_start(unconfirmedText_, Gtk::PACK_SHRINK);
    auto* sessionButtons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    sessionButtons->pack_start(resendForSession_, Gtk::PACK_SHRINK);
    sessionButtons->pack_start(clearSession_, Gtk::PACK_SHRINK);
    clearSession_.set_relief(Gtk::RELIEF_NONE);
    unconfirmed_.pack_start(*sessionButtons, Gtk::PACK_SHRINK);
    body_.pack_start(unconfirmed_, Gtk::PACK_SHRINK);
    verification_.pack_start(verificationText_, Gtk::PACK_SHRINK);
    verification_.pack_start(resend_, Gtk::PACK_SHRINK);
    resend_.set_halign(Gtk::ALIGN_START);
    body_.pack_start(verification_, Gtk::PACK_SHRINK);

    email_.set_placeholder_text("you@example.com");
    email_.set_tooltip_text("Email");
    email_.set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
    email_.set_icon_from_icon_name("mail-unread-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    password_.set_placeholder_text("At least 6 characters");
    password_.set_tooltip_text("Password");
    password_.set_icon_from_icon_name("changes-prevent-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    confirm_.set_placeholder_text("Re-enter your password");
    confirm_.set_tooltip_text("Confirm password");
    confirm_.set_icon_from_icon_name("changes-prevent-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    for (Gtk::Entry* entry : {&password_, &confirm_}) {
        entry->set_visibility(false);
        entry->set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
        // Both entries flip the same showPassword flag, so the password and its confirmation are
        // revealed together. The lock is the primary icon and is ignored here; the secondary icon
        // is set in refresh().
        entry->signal_icon_press().connect(
            [this](Gtk::EntryIconPosition position, const GdkEventButton*) {
                if (position == Gtk::ENTRY_ICON_SECONDARY) {
                    model_->setShowPassword(!model_->state().showPassword);
                }
            });
    }
    for (Gtk::Label* label : {&emailError_, &passwordError_, &confirmError_}) {
        setUpFieldError(*label);
    }
    form_.pack_start(email_, Gtk::PACK_SHRINK);
    form_.pack_start(emailError_, Gtk::PACK_SHRINK);
    form_.pack_start(password_, Gtk::PACK_SHRINK);
    form_.pack_start(passwordError_, Gtk::PACK_SHRINK);
    form_.pack_start(confirm_, Gtk::PACK_SHRINK);
    form_.pack_start(confirmError_, Gtk::PACK_SHRINK);
    // set_active() in pushFields() also emits this signal; without the guard the model would be
    // written to in the middle of a refresh.
    legal_.signal_toggled().connect([this] {
        if (!updating_) {
            model_->setAcceptedLegal(legal_.get_active());
        }
    });
    legalRow_.pack_start(legal_, Gtk::PACK_SHRINK);
    legalRow_.pack_start(*Gtk::make_managed<Gtk::Label>("I accept the"), Gtk::PACK_SHRINK);
    // The link keeps a pointer to the URL member and reads it at the click. It must therefore be
    // given a member of this screen, not a local string or a temporary.
    auto addLink = [this](const char* text, std::string* url) {
        auto* link = Gtk::make_managed<Gtk::Button>(text);
        link->set_relief(Gtk::RELIEF_NONE);
        link->get_style_context()->add_class("account-link");
        link->signal_clicked().connect([this, url] { model_->openLegalLink(*url); });
        legalRow_.pack_start(*link, Gtk::PACK_SHRINK);
    };
    addLink("Terms of Service", &termsUrl_);
    legalRow_.pack_start(*Gtk::make_managed<Gtk::Label>("and acknowledge the"), Gtk::PACK_SHRINK);
    addLink("Privacy Policy", &privacyUrl_);
    legalRow_.pack_start(*Gtk::make_managed<Gtk::Label>("."), Gtk::PACK_SHRINK);
    form_.pack_start(legalRow_, Gtk::PACK_SHRINK);
    body_.pack_start(form_, Gtk::PACK_SHRINK);

    body_.pack_start(success_, Gtk::PACK_SHRINK);
    body_.pack_start(fullWidth(setupSync_, true), Gtk::PACK_SHRINK);
    body_.pack_start(error_, Gtk::PACK_SHRINK);
    spinner_.set_size_request(32, 32);
    body_.pack_start(spinner_, Gtk::PACK_SHRINK);
    body_.pack_start(fullWidth(signOut_, false), Gtk::PACK_SHRINK);
    body_.pack_start(fullWidth(primary_, true), Gtk::PACK_SHRINK);
    for (Gtk::Button* b : {&forgot_, &backToSignIn_, &toggle_}) {
        b->set_relief(Gtk::RELIEF_NONE);
        body_.pack_start(*b, Gtk::PACK_SHRINK);
    }
    auto* info = Gtk::make_managed<NoticeBox>(
        NoticeTone::info, "changes-prevent-symbolic",
        "Encrypted Sync Content\nNote content and synced media are encrypted on your device "
        "before upload. Some sync metadata and account details remain visible to the server so "
        "authentication and cross-device sync can work. Your login password is separate from the "
        "sync encryption password.");
    body_.pack_start(*info, Gtk::PACK_SHRINK);

    // Each control calls one operation; requests run on the main loop.
    auto run = [](Task<void> task) { spawn(std::move(task), "cloud auth"); };
    // The field is stored before refresh() runs: pushFields() then finds the entry and the model
    // equal and leaves the entry alone. In the opposite order it would put the old address back
    // over what was just typed. The refresh is needed while verification help is in use, because
    // the wording and the resend button depend on resendTargetEmail(), which is read again there.
    email_.signal_changed().connect([this] {
        if (!updating_) {
            model_->fields().email = email_.get_text();
            if (model_->state().showVerificationHelp || model_->state().verificationLinkExpired) {
                refresh();
            }
        }
    });
    password_.signal_changed().connect([this] {
        if (!updating_) {
            model_->fields().password = password_.get_text();
        }
    });
    confirm_.signal_changed().connect([this] {
        if (!updating_) {
            model_->fields().confirmPassword = confirm_.get_text();
        }
    });
    // In reset mode the address is the whole form, so Enter sends the request; otherwise Enter
    // moves on to the password.
    email_.signal_activate().connect([this, run] {
        if (model_->state().isResetMode) {
            run(model_->sendPasswordReset());
        } else {
            password_.grab_focus();
        }
    });
    password_.signal_activate().connect([this, run] { run(model_->handleAuth()); });
    confirm_.signal_activate().connect([this, run] { run(model_->handleAuth()); });
    // One button serves sign-in, sign-up and reset. The mode is read at the click, so it matches
    // the label that refresh() last set from the same state.
    primary_.signal_clicked().connect([this, run] {
        run(model_->state().isResetMode ? model_->sendPasswordReset() : model_->handleAuth());
    });
    forgot_.signal_clicked().connect([this] { model_->setResetMode(true); });
    backToSignIn_.signal_clicked().connect([this] { model_->setResetMode(false); });
    toggle_.signal_clicked().connect([this] { model_->toggleSignUp(); });
    signOut_.signal_clicked().connect([this, run] { run(model_->signOut()); });
    setupSync_.signal_clicked().connect([this] { model_->setupSync(); });
    resend_.signal_clicked().connect([this, run] { run(model_->resendVerificationEmail()); });
    // This button resends to the address of the unconfirmed session, not to what stands in the
    // email entry. The session is looked up at the click, as it may have gone since the last
    // refresh, and then no address is passed.
    resendForSession_.signal_clicked().connect([this, run] {
        const auto user = model_->unconfirmedSessionUser();
        run(model_->resendVerificationEmail(user ? std::optional(user->email) : std::nullopt));
    });
    clearSession_.signal_clicked().connect([this, run] { run(model_->clearUnconfirmedSession()); });

    // These callbacks capture this and may call refresh(), so they are registered after the
    // widgets are packed and wired. The destructor takes back the model's and the account's.
    model_->setOnChanged([this] { refresh(); });
    accountListener_ = account_->listen([this](const CloudAccountState&) { refresh(); });
    if (watchIndicator_) {
        indicatorWatch_ = watchIndicator_([this] { refresh(); });
    }
    // This must come before the marks below. show_all() skips a marked widget together with its
    // children, so with the marks set first the contents of form_, verification_ and unconfirmed_
    // would never be shown, and refresh() showing the box would reveal an empty one.
    show_all();
    // Which of these show is refresh()'s to say: a show_all() of the page that holds the screen
    // (a settings drawer pushing it) must not show every state at once.
    for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{
             &syncStatus_, &connectedEmail_, &connectedId_,  &intro_, &resetInfo_, &resetSent_,
             &createInfo_, &unconfirmed_,    &verification_, &form_,  &password_,  &confirm_,
             &legalRow_,   &success_,        &setupSync_,    &error_, &spinner_,   &signOut_,
             &primary_,    &forgot_,         &backToSignIn_, &toggle_}) {
        part->set_no_show_all(true);
    }
    // Until this first call the parts of every mode are visible at once.
    refresh();
}

// The timer, the account and the model hold callbacks that capture this. They are detached here,
// while the widgets still exist, because a late call would run refresh() on destroyed members.
// account_ is shared and can outlive the screen, so its listener would otherwise stay registered.
CloudAuthScreen::~CloudAuthScreen() {
    ticker_.disconnect();
    account_->unlisten(accountListener_);
    model_->setOnChanged({});
}

// get_visible() reads the widget's own flag, the one showIf() sets, so this answers correctly even
// when the page is not in a shown window. A hidden box gives an empty string.
std::string CloudAuthScreen::errorText() const {
    return error_.get_visible() ? std::string(error_.label().get_text()) : std::string();
}

std::string CloudAuthScreen::successText() const {
    return success_.get_visible() ? std::string(success_.label().get_text()) : std::string();
}

// Copies the model into the entries. Signals are emitted during set_text() and set_active(), so
// raising updating_ around the block is enough to silence the handlers.
void CloudAuthScreen::pushFields() {
    updating_ = true;
    const auto& fields = model_->fields();
    // Equal text is not set again, because set_text() would move the cursor while the user types.
    // After typing "abc" the handler has already stored "abc", so the entry is left as it is.
    if (email_.get_text() != fields.email) {
        email_.set_text(fields.email);
    }
    if (password_.get_text() != fields.password) {
        password_.set_text(fields.password);
    }
    if (confirm_.get_text() != fields.confirmPassword) {
        confirm_.set_text(fields.confirmPassword);
    }
    legal_.set_active(model_->state().acceptedLegal);
    updating_ = false;
}

// Runs a one-second timer while a resend cooldown lasts. The connected() test keeps repeated
// refreshes from starting a second timer, and the other branch stops the timer if the cooldown
// ends before its next tick.
void CloudAuthScreen::syncTicker() {
    const bool cooling = model_->resendCooldownRemaining().has_value();
    if (cooling && !ticker_.connected()) {
        ticker_ = Glib::signal_timeout().connect_seconds(
            [this] {
                model_->tick();
                // Returning false removes the timeout, so a later cooldown can start a new one.
                return model_->resendCooldownRemaining().has_value();
            },
            1);
    } else if (!cooling && ticker_.connected()) {
        ticker_.disconnect();
    }
}

// Works out the whole page from the current state and not from what changed, so it can be called
// at any time and as often as needed. A new widget that depends on the mode needs its rule here
// and its mark in the constructor's list.
void CloudAuthScreen::refresh() {
    const CloudAuthState& s = model_->state();
    const auto user = model_->connectedUser();
    const bool connected = user.has_value();
    pushFields();

    // Signed in, the heading is the account card's pill and the line below its status: "Connected"
    // only while sync works, the same words the cloud icon and the card give otherwise.
    const CloudSyncCardTexts texts = cloudSyncCardTexts(
        account_->state(), indicator_ ? indicator_() : cloud_sync::SyncIndicatorState{});
    heading_.set_text(connected ? texts.pill
                                : (s.isResetMode ? "Reset Your Password" : "Sign In to Sync"));
    // The status text is set even when nobody is signed in; it just stays hidden then.
    showIf(syncStatus_, connected);
    syncStatus_.set_text(texts.status);
    showIf(connectedEmail_, connected);
    showIf(connectedId_, connected);
    if (user) {
        connectedEmail_.set_text(user->email.empty() ? "No email" : user->email);
        // Longer ids are cut to eight characters: "a1b2c3d4e5f6" shows as "User ID: a1b2c3d4...",
        // while an id of exactly eight is shown whole.
        connectedId_.set_text("User ID: " +
                              (user->id.size() > 8 ? user->id.substr(0, 8) + "..." : user->id));
    }
    showIf(intro_, !connected);
    intro_.set_text(s.isResetMode
                        ? "Enter your account email and we'll send a link to set a new password."
                        : "Create an account or sign in to enable\ncloud sync for your notes and "
                          "folders.");
    // The hint and the confirmation take turns: resetEmailSentTo is empty before a request and
    // holds the address afterwards.
    showIf(resetInfo_, !connected && s.isResetMode && !s.resetEmailSentTo);
    showIf(resetSent_, !connected && s.isResetMode && s.resetEmailSentTo);
    if (s.resetEmailSentTo) {
        resetSent_.setText("If an account exists for " + *s.resetEmailSentTo +
                           ", an email is on its way. Check your inbox and spam folder. The link "
                           "opens Kestrova in your browser, where you set the new password.");
    }
    showIf(createInfo_, !connected && s.isSignUp);

    const auto unconfirmed = model_->unconfirmedSessionUser();
    const bool cooling = model_->resendCooldownRemaining().has_value();
    showIf(unconfirmed_, !connected && unconfirmed.has_value());
    if (unconfirmed) {
        unconfirmedText_.setText(
            "A local session exists for " +
            (unconfirmed->email.empty() ? std::string("this account") : unconfirmed->email) +
            ", but the email address is still unconfirmed. Cloud sync access stays blocked until "
            "that email is verified.");
    }
    // Both resend buttons share one label and one cooldown. Clearing the session is blocked by a
    // running request but not by the cooldown.
    resendForSession_.set_label(model_->resendLabel());
    resendForSession_.set_sensitive(!s.isLoading && !cooling);
    clearSession_.set_sensitive(!s.isLoading);

    const auto target = model_->resendTargetEmail();
    // An unconfirmed session has its own box with a resend button, so this one gives way to it and
    // the two are never shown together.
    showIf(verification_, !connected && s.showVerificationHelp && !unconfirmed && !s.isResetMode);
    // Two questions choose among four texts: whether the link has expired and whether an address
    // is known. With an expired link and no address, for example, the user is asked to enter the
    // same address below.
    verificationText_.setText(
        s.verificationLinkExpired
            ? (target ? "This account still needs email verification. You can send a fresh "
                        "verification email now."
                      : "Enter the same email address below to send a fresh verification email.")
            : (target ? "If this account still needs email verification, you can request a new "
                        "verification email now."
                      : "If this account still needs email verification, enter the email address "
                        "below to request a new link."));
    resend_.set_label(model_->resendLabel());
    // Unlike the session's button, this one also needs a target address, so it stays grey until
    // there is one.
    resend_.set_sensitive(!s.isLoading && !cooling && target.has_value());

    showIf(form_, !connected);
    // These rules need not test connected, because the parts sit inside form_, which is hidden as
    // a whole when signed in. The email entry stays for the reset.
    showIf(password_, !s.isResetMode);
    showIf(confirm_, s.isSignUp && !s.isResetMode);
    showIf(legalRow_, s.isSignUp && !s.isResetMode);
    // The icon shows what a click will do: the conceal icon appears while the password is
    // readable.
    for (Gtk::Entry* entry : {&password_, &confirm_}) {
        entry->set_visibility(s.showPassword);
        entry->set_icon_from_icon_name(
            s.showPassword ? "view-conceal-symbolic" : "view-reveal-symbolic",
            Gtk::ENTRY_ICON_SECONDARY);
    }
    const auto& errors = model_->fieldErrors();
    // The error labels are separate from their entries, so hiding an entry does not hide its
    // message. Passing no message for an unused field does that.
    setFieldError(emailError_, errors.email);
    setFieldError(passwordError_, s.isResetMode ? std::nullopt : errors.password);
    setFieldError(confirmError_, s.isSignUp ? errors.confirmPassword : std::nullopt);

    // Success and error messages do not depend on being signed in, so the outcome of an operation
    // stays readable when the page changes between signed out and connected.
    showIf(success_, s.successMessage.has_value());
    success_.setText(s.successMessage.value_or(""));
    showIf(setupSync_, s.showSetupSync && connected);
    showIf(error_, s.errorMessage.has_value());
    error_.setText(s.errorMessage.value_or(""));

    showIf(spinner_, s.isLoading);
    if (s.isLoading) {
        spinner_.start();
    } else {
        spinner_.stop();
    }
    // While a request runs the spinner takes the place of the action buttons.
    const bool actions = !s.isLoading;
    showIf(signOut_, actions && connected);
    showIf(primary_, actions && !connected);
    primary_.set_label(s.isResetMode ? (s.resetEmailSentTo ? "Send Again" : "Send Reset Email")
                                     : (s.isSignUp ? "Create Account" : "Sign In"));
    // Acceptance of the terms matters for creating an account alone: sign-up without the tick
    // greys the button, while sign-in and reset ignore it.
    primary_.set_sensitive(s.isResetMode || !s.isSignUp || s.acceptedLegal);
    // Signed out and idle, sign-in offers the reset and the switch to sign-up, sign-up offers the
    // switch back, and reset offers the way back to sign-in.
    showIf(forgot_, actions && !connected && !s.isResetMode && !s.isSignUp);
    showIf(backToSignIn_, actions && !connected && s.isResetMode);
    showIf(toggle_, actions && !connected && !s.isResetMode);
    toggle_.set_label(s.isSignUp ? "Already have an account? Sign in"
                                 : "Don't have an account? Sign up");
    // Checked at the end of each refresh, so a cooldown that began with the change just shown gets
    // its timer.
    syncTicker();
}

}  // namespace kestrova::cloud_account
