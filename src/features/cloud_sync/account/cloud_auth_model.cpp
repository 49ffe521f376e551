/*
 * Drives the sign-in form: user actions change one shared state, and a single listener is told to
 * redraw. A network operation passes its checks, calls beginRequest, awaits the backend or a hook,
 * then stores a message and clears isLoading. The model can be destroyed during such a wait, so
 * the coroutines hold a weak_ptr to alive_ and test it before touching members again.
 * createAccount and signInWith leave their exceptions to handleAuth, which turns them into
 * messages and ends the loading state for both.
 */
#include "features/cloud_sync/account/cloud_auth_model.h"

#include "features/cloud_sync/account/auth_messages.h"
#include "features/cloud_sync/account/legal_acceptance.h"
#include "features/cloud_sync/account/logout_service.h"
#include "services/backend/backend_errors.h"

namespace kestrova::cloud_account {
namespace {

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The status is kept as text, and only when positive: 422 becomes "422", while 0 or less leaves it
// unset.
AuthFailure failureOf(const backend::AuthException& error) {
    AuthFailure failure{error.what(), std::nullopt, error.code()};
    if (error.statusCode() > 0) {
        failure.statusCode = std::to_string(error.statusCode());
    }
    return failure;
}

}  // namespace

// Expects a JSON object, which createAccount checks before calling. A version missing from it is
// sent as null instead of raising an error.
backend::Json signUpMetadata(const backend::Json& documents) {
    backend::Json pending = backend::Json::object();
    pending["terms_version"] = documents.value("terms_version", backend::Json());
    pending["privacy_version"] = documents.value("privacy_version", backend::Json());
    pending["acceptance_source"] = "signup";
    return backend::Json{{"pending_legal_acceptance", pending}};
}

CloudAuthModel::CloudAuthModel(std::shared_ptr<CloudAccount> account, CloudAuthHooks hooks,
                               std::string routeUri, std::string passwordResetRedirect)
    : account_(std::move(account)),
      hooks_(std::move(hooks)),
      passwordResetRedirect_(std::move(passwordResetRedirect)) {
    // A route that carries a link error opens the form in sign-in mode with the verification help
    // showing. No notification is needed, because a listener can only be set after construction.
    if (const auto outcome = linkErrorOutcome(linkParameters(routeUri))) {
        state_.isSignUp = false;
        state_.showVerificationHelp = true;
        state_.verificationLinkExpired = outcome->verificationLinkExpired;
        state_.errorMessage = outcome->errorMessage;
    }
}

CloudAuthModel::~CloudAuthModel() = default;

void CloudAuthModel::changed() {
    if (onChanged_) {
        onChanged_();
    }
}

std::optional<AccountUser> CloudAuthModel::connectedUser() const {
    return account_->state().user;
}

std::optional<AccountUser> CloudAuthModel::unconfirmedSessionUser() const {
    const auto& session = account_->state().sessionUser;
    return session && !isConfirmedUser(session) ? session : std::nullopt;
}

// Tries the typed address, then the one awaiting verification, then the session's. Typed blanks do
// not count, so "  " falls through to the pending address. This order also keeps resending
// possible after createAccount has emptied the form.
std::optional<std::string> CloudAuthModel::resendTargetEmail() const {
    if (std::string typed = trimmed(fields_.email); !typed.empty()) {
        return typed;
    }
    if (state_.pendingVerificationEmail && !state_.pendingVerificationEmail->empty()) {
        return state_.pendingVerificationEmail;
    }
    if (const auto& session = account_->state().sessionUser) {
        if (std::string email = trimmed(session->email); !email.empty()) {
            return email;
        }
    }
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> CloudAuthModel::resendCooldownRemaining() const {
    if (!state_.resendAvailableAt) {
        return std::nullopt;
    }
    // The cast drops fractions, so less than one millisecond left already counts as over. With the
    // 120-second cooldown, 45 seconds after its start 75000 ms remain.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *state_.resendAvailableAt - hooks_.now());
    return left.count() > 0 ? std::optional(left) : std::nullopt;
}

std::string CloudAuthModel::resendLabel() const {
    return resendButtonLabel(resendCooldownRemaining());
}

// Notifies even when nothing expired, because the label from resendLabel depends on the clock and
// changes without any change of state.
void CloudAuthModel::tick() {
    if (state_.resendAvailableAt && !resendCooldownRemaining()) {
        state_.resendAvailableAt.reset();
    }
    changed();
}

void CloudAuthModel::startResendCooldown() {
    state_.resendAvailableAt = hooks_.now() + kResendCooldown;
}

// Sets the flag that handleAuth, resendVerificationEmail and sendPasswordReset test to refuse a
// second request. It has no automatic release: the calling operation must clear isLoading on its
// way out, or the form stays blocked.
void CloudAuthModel::beginRequest() {
    state_.isLoading = true;
    state_.errorMessage.reset();
    state_.successMessage.reset();
    changed();
}

// Starts from empty errors, so a corrected field loses its old message. Reset mode checks the
// email alone, sign-in adds the password, and sign-up adds the confirmation. The listener is told
// on success too, which removes messages from the previous attempt.
bool CloudAuthModel::validate() {
    fieldErrors_ = {};
    fieldErrors_.email = validateEmailField(fields_.email);
    if (!state_.isResetMode) {
        fieldErrors_.password = validatePasswordField(fields_.password);
        if (state_.isSignUp) {
            fieldErrors_.confirmPassword =
                validateConfirmField(fields_.confirmPassword, fields_.password);
        }
    }
    changed();
    return fieldErrors_.valid();
}

Task<void> CloudAuthModel::handleAuth() {
    std::weak_ptr<char> alive = alive_;
    // The loading test comes first, so a second press during a request leaves the field messages
    // alone.
    if (state_.isLoading || !validate()) {
        co_return;
    }
    if (state_.isSignUp && !state_.acceptedLegal) {
        state_.errorMessage =
            "Please accept the Terms of Service and acknowledge the Privacy "
            "Policy to create an account.";
        changed();
        co_return;
    }
    beginRequest();
    const std::string email = trimmed(fields_.email);
    const std::string password = fields_.password;  // as typed
    // Remembered because isSignUp can change during the wait: createAccount itself switches it off
    // when verification is needed. The error handling below must use the mode the request started
    // in.
    const bool creating = state_.isSignUp;
    try {
        auto running = creating ? createAccount(email, password) : signInWith(email, password);
        co_await std::move(running);
    } catch (const backend::AuthException& error) {
        if (!alive.expired()) {
            const AuthFailure failure = failureOf(error);
            // An unconfirmed address is more than an error text here: it also fills the pending
            // address, which resendTargetEmail can fall back on.
            if (isEmailNotConfirmed(failure, creating)) {
                state_.pendingVerificationEmail = trimmed(fields_.email);
                state_.showVerificationHelp = true;
                state_.verificationLinkExpired = false;
            }
            state_.errorMessage = friendlyAuthMessage(failure, creating);
        }
    } catch (const std::exception&) {
        if (!alive.expired()) {
            state_.errorMessage =
                "Something went wrong while contacting the authentication "
                "service. Please try again.";
        }
    }
    // From here on members are used again. This covers a model destroyed during the wait,
    // including by goHome at the end of signInWith.
    if (alive.expired()) {
        co_return;
    }
    state_.isLoading = false;
    changed();
}

Task<void> CloudAuthModel::createAccount(std::string email, std::string password) {
    std::weak_ptr<char> alive = alive_;
    backend::Json documents;
    auto loading = account_->backend().rpc("get_current_legal_documents", backend::Json::object());
    documents = co_await std::move(loading);
    // The answer may be the object itself or a list of exactly one. [{...}] is unwrapped, while []
    // and a list of two stay arrays and are refused below.
    if (documents.is_array() && documents.size() == 1) {
        documents = documents[0];
    }
    if (alive.expired()) {
        co_return;
    }
    // Stops before signUp, so no account is created without the document versions its metadata
    // should carry. handleAuth still ends the loading state after this return.
    if (!documents.is_object()) {
        state_.errorMessage =
            "Unable to load the current Terms and Privacy Policy. Please try again.";
        co_return;
    }
    auto signingUp = account_->backend().signUp(email, password, signUpMetadata(documents));
    const SignUpOutcome outcome = co_await std::move(signingUp);
    if (alive.expired()) {
        co_return;
    }
    // The sign-up answer may lack a user; the session's user then decides whether verification is
    // needed.
    std::optional<AccountUser> user =
        outcome.user ? outcome.user : account_->backend().sessionUser();
    const bool needsVerification = !isConfirmedUser(user);
    // An unconfirmed account leads back to the sign-in form, where the user continues after
    // verifying. The cooldown starts at once, so the first resend has to wait 120 seconds.
    if (needsVerification) {
        state_.pendingVerificationEmail = email;
        state_.showVerificationHelp = true;
        state_.verificationLinkExpired = false;
        state_.isSignUp = false;
        startResendCooldown();
        state_.successMessage = "Account created. Verify your email before signing in to sync.";
    } else {
        state_.successMessage = "Account created and ready to use.";
        state_.showVerificationHelp = false;
        state_.verificationLinkExpired = false;
        state_.pendingVerificationEmail.reset();
    }
    state_.showSetupSync = !needsVerification;
    // Wipes the typed passwords as well as the address. The pending address set above comes from
    // the email parameter and therefore survives.
    fields_ = {};
    account_->sessionChanged();
    if (!needsVerification) {
        account_->raiseSyncSetupTrigger();
    }
}

Task<void> CloudAuthModel::signInWith(std::string email, std::string password) {
    std::weak_ptr<char> alive = alive_;
    // A separate owner for the account, because account_ is gone once the model is destroyed, and
    // the session change must still be reported then.
    std::shared_ptr<CloudAccount> account = account_;
    auto signingIn = account->backend().signIn(email, password);
    std::optional<AccountUser> user = co_await std::move(signingIn);
    if (alive.expired()) {
        account->sessionChanged();  // the session stands; the screen that asked is gone
        co_return;
    }
    if (!user) {
        user = account_->backend().sessionUser();
    }
    if (!isConfirmedUser(user)) {
        // An unconfirmed address must not hold a session that sync would use.
        auto out = account_->backend().signOut();
        co_await std::move(out);
        if (alive.expired()) {
            co_return;
        }
        // State is written only after the sign-out returned. If that throws, handleAuth supplies
        // the message and these lines do not run.
        state_.pendingVerificationEmail = email;
        state_.showVerificationHelp = true;
        state_.verificationLinkExpired = false;
        state_.errorMessage =
            "Verify your email address before signing in. You can request a new "
            "verification email below if needed.";
        state_.showSetupSync = false;
        account_->sessionChanged();
        co_return;
    }
    if (alive.expired()) {
        co_return;
    }
    state_.showVerificationHelp = false;
    state_.verificationLinkExpired = false;
    state_.pendingVerificationEmail.reset();
    state_.successMessage = "Signed in successfully!";
    state_.showSetupSync = true;
    fields_ = {};
    account_->sessionChanged();
    account_->raiseSyncSetupTrigger();
    // Comes last: nothing in this coroutine touches the model after the navigation.
    hooks_.goHome();
}

Task<void> CloudAuthModel::resendVerificationEmail(std::optional<std::string> email) {
    std::weak_ptr<char> alive = alive_;
    // An address passed by the caller wins over the derived one and is used as given, without
    // trimming.
    const std::optional<std::string> target = email ? email : resendTargetEmail();
    if (!target) {
        state_.errorMessage =
            "Enter the account email address first, then request a new verification email.";
        changed();
        co_return;
    }
    // Returns silently, with no message, while the cooldown or another request runs.
    if (resendCooldownRemaining() || state_.isLoading) {
        co_return;
    }
    beginRequest();
    try {
        auto resend = account_->backend().resendSignupConfirmation(*target);
        co_await std::move(resend);
        if (!alive.expired()) {
            // The cooldown starts only after a successful send, so a failed one can be retried at
            // once.
            startResendCooldown();
            state_.pendingVerificationEmail = target;
            state_.showVerificationHelp = true;
            state_.verificationLinkExpired = false;
            state_.successMessage =
                "A new verification email was sent. Check your inbox and spam folder.";
        }
    } catch (const backend::AuthException& error) {
        if (!alive.expired()) {
            state_.errorMessage = friendlyAuthMessage(failureOf(error), true);
        }
    } catch (const std::exception&) {
        if (!alive.expired()) {
            state_.errorMessage =
                "We could not resend the verification email right now. Please try again.";
        }
    }
    if (alive.expired()) {
        co_return;
    }
    state_.isLoading = false;
    changed();
}

Task<void> CloudAuthModel::sendPasswordReset() {
    std::weak_ptr<char> alive = alive_;
    if (state_.isLoading || !validate()) {
        co_return;
    }
    const std::string email = trimmed(fields_.email);
    beginRequest();
    try {
        auto request = account_->backend().resetPasswordForEmail(email, passwordResetRedirect_);
        co_await std::move(request);
        if (!alive.expired()) {
            state_.resetEmailSentTo = email;
        }
    } catch (const backend::AuthException& error) {
        if (!alive.expired()) {
            std::string lowered = error.what();
            for (char& c : lowered) {
                // The cast is required: tolower is undefined for negative values, which a plain
                // char can hold for non-ASCII bytes. Lowering the text lets "User not found" match
                // the search below.
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            // The same notice whether or not the address has an account.
            if (lowered.find("user not found") != std::string::npos) {
                state_.resetEmailSentTo = email;
            } else {
                state_.errorMessage = friendlyAuthMessage(failureOf(error), false);
            }
        }
    } catch (const std::exception&) {
        if (!alive.expired()) {
            state_.errorMessage = "We could not send the reset email right now. Please try again.";
        }
    }
    if (alive.expired()) {
        co_return;
    }
    state_.isLoading = false;
    changed();
}

// Ends the session that unconfirmedSessionUser reports. The success message and the session change
// wait for the backend's sign-out; when it throws, only an error message is set.
Task<void> CloudAuthModel::clearUnconfirmedSession() {
    std::weak_ptr<char> alive = alive_;
    beginRequest();
    try {
        auto out = account_->backend().signOut();
        co_await std::move(out);
        if (!alive.expired()) {
            state_.successMessage = "Cleared local unconfirmed session.";
            state_.showSetupSync = false;
            account_->sessionChanged();
        }
    } catch (const backend::AuthException& error) {
        if (!alive.expired()) {
            state_.errorMessage = friendlyAuthMessage(failureOf(error), false);
        }
    } catch (const std::exception&) {
        if (!alive.expired()) {
            state_.errorMessage =
                "We could not clear the local session right now. Please try again.";
        }
    }
    if (alive.expired()) {
        co_return;
    }
    state_.isLoading = false;
    changed();
}

Task<void> CloudAuthModel::signOut() {
    std::weak_ptr<char> alive = alive_;
    // These two hooks have no default, and calling an empty std::function throws, so without both
    // there is no sign-out.
    if (!hooks_.confirmSignOut || !hooks_.runSignOut) {
        co_return;
    }
    auto asking = hooks_.confirmSignOut();
    const auto choice = co_await std::move(asking);
    if (alive.expired() || !choice) {
        co_return;
    }
    // Choosing the export leaves before beginRequest: nobody is signed out and the form does not
    // enter its loading state.
    if (*choice == cloud_sync::SignOutChoice::exportFirst) {
        hooks_.openNotesExport();
        co_return;
    }
    beginRequest();
    // The forgetting must happen even when the screen went away during the sign-out.
    auto resetScopedState = hooks_.resetAccountScopedState;
    try {
        auto running = hooks_.runSignOut();
        co_await std::move(running);
        // Stands outside the alive check on purpose, but after the await: if runSignOut throws,
        // the account-scoped state is kept.
        resetScopedState();
        if (!alive.expired()) {
            state_.successMessage =
                "Signed out. Verified local app data wipe completed on this device.";
            state_.showSetupSync = false;
        }
    } catch (const LogoutException&) {
        if (!alive.expired()) {
            state_.errorMessage = "Sign out did not fully complete. Please try again in a moment.";
        }
    } catch (const std::exception&) {
        if (!alive.expired()) {
            state_.errorMessage = "Sign out did not complete. Please try again.";
        }
    }
    if (alive.expired()) {
        co_return;
    }
    // Reported after a failed sign-out too, unlike the reset above, which needs a successful one.
    account_->sessionChanged();
    state_.isLoading = false;
    changed();
}

// Email and password stay, so the user need not retype them. The legal acceptance is withdrawn in
// both directions and must be given again for each sign-up. Verification help is cleared only on
// entering sign-up; returning to sign-in keeps it.
void CloudAuthModel::toggleSignUp() {
    state_.isSignUp = !state_.isSignUp;
    if (state_.isSignUp) {
        state_.showVerificationHelp = false;
        state_.verificationLinkExpired = false;
        state_.pendingVerificationEmail.reset();
    }
    state_.errorMessage.reset();
    state_.successMessage.reset();
    fields_.confirmPassword.clear();
    state_.showSetupSync = false;
    state_.acceptedLegal = false;
    fieldErrors_ = {};
    changed();
}

// Entering and leaving both end in sign-in mode with the passwords wiped. The email stays, so an
// address typed for signing in can be used for the reset.
void CloudAuthModel::setResetMode(bool on) {
    state_.isResetMode = on;
    state_.isSignUp = false;
    state_.resetEmailSentTo.reset();
    state_.errorMessage.reset();
    state_.successMessage.reset();
    state_.showSetupSync = false;
    fields_.password.clear();
    fields_.confirmPassword.clear();
    fieldErrors_ = {};
    changed();
}

void CloudAuthModel::setAcceptedLegal(bool accepted) {
    state_.acceptedLegal = accepted;
    changed();
}

void CloudAuthModel::setShowPassword(bool show) {
    state_.showPassword = show;
    changed();
}

void CloudAuthModel::setupSync() {
    account_->raiseSyncSetupTrigger();
    hooks_.goHome();
}

void CloudAuthModel::openLegalLink(const std::string& address) {
    // Stays false in three cases that share one message: the address is refused, the hook reports
    // failure, or the hook throws a std::exception. Success changes no state and so notifies
    // nobody.
    bool opened = false;
    if (isOpenableLegalUrl(address)) {
        try {
            opened = hooks_.openUrl(address);
        } catch (const std::exception&) {
            opened = false;
        }
    }
    if (!opened) {
        state_.errorMessage = "Unable to open " + hostOf(address) + ".";
        changed();
    }
}

}  // namespace kestrova::cloud_account
