/*
 * Signs users in and out against "/auth/v1" and keeps the one current session, in memory and in
 * the secret store. Each path that obtains a session parses the answer with AuthSession::fromJson
 * and passes it to setSession, which replaces the session, stores it and then tells the listeners.
 * accessToken() hands out the token and goes through refreshSession() when it is about to expire,
 * where simultaneous callers wait for one request. initialize() has to finish before a session
 * from an earlier run is visible. Answers outside 200 to 299 become AuthException through
 * throwAuthError, except the one to the sign-out request.
 */
#include "services/backend/auth_client.h"

#include <chrono>

#include "core/text/percent.h"
#include "services/backend/backend_errors.h"

namespace kestrova::backend {
namespace {

// With expiresAt 1000 the token is still handed out at 939 (1000 > 999) and refreshed from 940 on.
constexpr std::int64_t kRefreshMarginSeconds = 60;

// The wall clock, not a steady one: the result is compared with the backend's "expires_at", which
// counts from the epoch.
std::int64_t systemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

AuthUser userFrom(const Json& json) {
    // The id is the one field a user cannot lack. The status 500 is set here and does not come
    // from the HTTP answer.
    if (!json.is_object() || !json.contains("id") || !json["id"].is_string()) {
        throw AuthException("The backend answered without a user", 500, "unexpected_response");
    }
    AuthUser user{json["id"].get<std::string>(), firstText(json, {"email"}), std::nullopt};
    if (const std::string confirmed = firstText(json, {"email_confirmed_at", "confirmed_at"});
        !confirmed.empty()) {
        user.emailConfirmedAt = confirmed;
    }
    return user;
}

// A session or user answer; one nested past the reader's bound is refused like any answer
// without a session.
Json authBody(const BufferedResponse& response) {
    // The callback only builds the exception for the parser to raise, so an unreadable body
    // reaches callers as AuthException, like the other failures here.
    return parseResponseJson(response.body, [](const std::string& message) {
        return AuthException(message, 502, "unexpected_response");
    });
}

}  // namespace

void throwAuthError(const BufferedResponse& response) {
    // An error body need not be JSON, for instance when a proxy answered. The text then falls back
    // to the reason phrase, and to a fixed sentence if that is empty too.
    const Json body = parseJsonOrNull(response.body);
    std::string message = firstText(body, {"msg", "message", "error_description", "error"});
    if (message.empty()) {
        message = response.reasonPhrase.empty() ? "Authentication failed" : response.reasonPhrase;
    }
    throw AuthException(message, response.statusCode, firstText(body, {"error_code", "code"}));
}

// Must keep the keys that fromJson reads, since initialize() restores the session through it. The
// expiry is stored as an absolute time, so a restart does not lengthen the session.
Json AuthSession::toJson() const {
    return Json{
        {"access_token", accessToken},
        {"refresh_token", refreshToken},
        {"token_type", tokenType},
        {"expires_at", expiresAt},
        {"user", Json{{"id", user.id},
                      {"email", user.email},
                      {"email_confirmed_at",
                       user.emailConfirmedAt ? Json(*user.emailConfirmedAt) : Json(nullptr)}}}};
}

AuthSession AuthSession::fromJson(const Json& json, std::int64_t nowSeconds) {
    AuthSession session;
    session.accessToken = firstText(json, {"access_token"});
    session.refreshToken = firstText(json, {"refresh_token"});
    // Both tokens are required: without the refresh token the session could not be renewed after
    // its first expiry.
    if (session.accessToken.empty() || session.refreshToken.empty()) {
        throw AuthException("The backend answered without a session", 500, "unexpected_response");
    }
    session.tokenType = firstText(json, {"token_type"});
    // An absolute expiry wins over a duration. At 1000, "expires_in" 3600 gives 4600. With
    // neither, the session counts as expired at once, and the next accessToken() refreshes it.
    if (json.contains("expires_at") && json["expires_at"].is_number()) {
        session.expiresAt = json["expires_at"].get<std::int64_t>();
    } else if (json.contains("expires_in") && json["expires_in"].is_number()) {
        session.expiresAt = nowSeconds + json["expires_in"].get<std::int64_t>();
    } else {
        session.expiresAt = nowSeconds;
    }
    // A missing user becomes a null value, which userFrom refuses, so a session without a user id
    // is not accepted.
    session.user = userFrom(json.value("user", Json()));
    return session;
}

AuthClient::AuthClient(std::shared_ptr<BackendTransport> transport,
                       std::shared_ptr<services::SecretStore> sessionStore, Clock clock)
    : transport_(std::move(transport)),
      store_(std::move(sessionStore)),
      clock_(clock ? std::move(clock) : Clock(systemSeconds)) {}

Task<void> AuthClient::initialize() {
    // Outside the try: a store that fails to read throws to the caller and the record is kept.
    // Only a record that was read but cannot be parsed is dropped.
    auto read = store_->read(kSessionSecretKey);
    const std::optional<std::string> stored = co_await std::move(read);
    if (!stored) {
        co_return;
    }
    try {
        // Set directly instead of through setSession, so nothing is written back and no listener
        // is called. An expired session is restored too; accessToken() renews it on first use.
        session_ = AuthSession::fromJson(readJson<Json>(*stored), now());
        co_return;
    } catch (const std::exception&) {
        // The removal has to wait until after this handler, because co_await is not allowed inside
        // a catch block.
        session_.reset();
    }
    // A record we cannot read is of no use: drop it so the user simply signs in again.
    auto removal = store_->remove(kSessionSecretKey);
    co_await std::move(removal);
}

Task<void> AuthClient::setSession(std::optional<AuthSession> session) {
    // Memory changes first, so code running while the store is awaited already sees the new
    // session. If the store throws, the exception leaves before any listener is told.
    session_ = std::move(session);
    if (session_) {
        auto write = services::writeWithDuplicateRetry(*store_, kSessionSecretKey,
                                                       session_->toJson().dump());
        co_await std::move(write);
    } else {
        auto removal = store_->remove(kSessionSecretKey);
        co_await std::move(removal);
    }
    if (onSessionChanged_) {
        onSessionChanged_(session_);
    }
    // A copy: a listener may remove itself.
    const auto listeners = listeners_;
    // Because the round runs over the copy, a listener removed by an earlier one is still called
    // this time.
    for (const auto& [id, listener] : listeners) {
        listener(session_);
    }
}

int AuthClient::addSessionListener(SessionListener listener) {
    // Ids only count up and are not reused, so an old id cannot remove a later listener; an
    // unknown id removes nothing.
    const int id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void AuthClient::removeSessionListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

Task<AuthSession> AuthClient::requestSession(std::string path, Json body) {
    auto call = transport_->call("POST", std::move(path), body.dump(), {},
                                 transport_->settings().publicKey);
    const BufferedResponse response = co_await std::move(call);
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throwAuthError(response);
    }
    // Parsing comes before storing: an answer without a usable session throws here and leaves the
    // previous session in place.
    AuthSession session = AuthSession::fromJson(authBody(response), now());
    auto store = setSession(session);
    co_await std::move(store);
    co_return session;
}

Task<AuthSession> AuthClient::signInWithPassword(std::string email, std::string password) {
    auto request = requestSession("/auth/v1/token?grant_type=password",
                                  Json{{"email", email}, {"password", password}});
    co_return co_await std::move(request);
}

Task<std::optional<AuthSession>> AuthClient::signUp(std::string email, std::string password) {
    auto call = transport_->call("POST", "/auth/v1/signup",
                                 Json{{"email", email}, {"password", password}}.dump(), {},
                                 transport_->settings().publicKey);
    const BufferedResponse response = co_await std::move(call);
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throwAuthError(response);
    }
    const Json body = authBody(response);
    // A success without a token is a normal outcome, not an error; the current session is left as
    // it was.
    if (!body.is_object() || !body.contains("access_token")) {
        co_return std::nullopt;
    }
    AuthSession session = AuthSession::fromJson(body, now());
    auto store = setSession(session);
    co_await std::move(store);
    co_return session;
}

Task<SignUpResult> AuthClient::signUpWithMetadata(std::string email, std::string password,
                                                  Json metadata) {
    auto call = transport_->call(
        "POST", "/auth/v1/signup",
        Json{{"email", email}, {"password", password}, {"data", std::move(metadata)}}.dump(), {},
        transport_->settings().publicKey);
    const BufferedResponse response = co_await std::move(call);
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throwAuthError(response);
    }
    const Json body = authBody(response);
    SignUpResult result;
    if (body.is_object() && body.contains("access_token")) {
        result.session = AuthSession::fromJson(body, now());
        result.user = result.session->user;
        auto store = setSession(*result.session);
        co_await std::move(store);
    } else if (body.is_object() && body.contains("id")) {
        result.user = userFrom(body);
    }
    co_return result;
}

Task<void> AuthClient::resendSignupConfirmation(std::string email) {
    auto call = transport_->call("POST", "/auth/v1/resend",
                                 Json{{"type", "signup"}, {"email", email}}.dump(), {},
                                 transport_->settings().publicKey);
    const BufferedResponse response = co_await std::move(call);
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throwAuthError(response);
    }
}

Task<AuthSession> AuthClient::verifyRecoveryToken(std::string tokenHash) {
    // The session is stored as with a password sign-in, which is what lets updatePassword() run
    // afterwards.
    auto request =
        requestSession("/auth/v1/verify", Json{{"type", "recovery"}, {"token_hash", tokenHash}});
    co_return co_await std::move(request);
}

Task<void> AuthClient::updatePassword(std::string newPassword) {
    // Checked before anything is sent. The answer's body is not read, so the session and its user
    // stay unchanged.
    if (!session_) {
        throw AuthException("Auth session missing!", 401, "session_not_found");
    }
    auto call = transport_->call("PUT", "/auth/v1/user", Json{{"password", newPassword}}.dump());
    const BufferedResponse response = co_await std::move(call);
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throwAuthError(response);
    }
}

// The token is taken by value: it has to outlive session_, which setSession replaces or clears
// while this coroutine runs.
Task<AuthSession> AuthClient::doRefresh(std::string refreshToken) {
    // The public key is passed explicitly. BackendClient makes accessToken() the transport's token
    // source, and a refresh that asked it for a token would end up waiting for itself.
    auto call = transport_->call("POST", "/auth/v1/token?grant_type=refresh_token",
                                 Json{{"refresh_token", refreshToken}}.dump(), {},
                                 transport_->settings().publicKey);
    const BufferedResponse response = co_await std::move(call);
    // Only these answers end the session. A 503 or a lost connection throws as well but keeps it,
    // so a later call can try again with the same refresh token.
    if (response.statusCode == 400 || response.statusCode == 401 || response.statusCode == 403) {
        // The refresh token was refused: the session is over; the user signs in again.
        auto clear = setSession(std::nullopt);
        co_await std::move(clear);
        throwAuthError(response);
    }
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throwAuthError(response);
    }
    AuthSession session = AuthSession::fromJson(authBody(response), now());
    auto store = setSession(session);
    co_await std::move(store);
    co_return session;
}

Task<AuthSession> AuthClient::refreshSession() {
    // Tested before session_, so a caller arriving during a refresh gets that refresh's outcome.
    // The local copy keeps the completer alive after refreshing_ is reset.
    if (auto pending = refreshing_) {
        auto wait = pending->future();
        co_return co_await std::move(wait);
    }
    if (!session_) {
        throw AuthException("Auth session missing!", 401, "session_not_found");
    }
    auto shared = std::make_shared<Completer<AuthSession>>();
    // Set before the first co_await, so that a caller who arrives while the request is under way
    // finds it and does not send the same refresh token a second time.
    refreshing_ = shared;
    std::exception_ptr error;
    std::optional<AuthSession> session;
    try {
        auto refresh = doRefresh(session_->refreshToken);
        session = co_await std::move(refresh);
    } catch (...) {
        error = std::current_exception();
    }
    // Cleared before the waiters are answered, on success and failure alike: a waiter that
    // refreshes again then starts a new request instead of joining the finished one.
    refreshing_.reset();
    if (error) {
        // The waiters receive the same exception that this caller gets.
        shared->completeError(error);
        std::rethrow_exception(error);
    }
    shared->complete(*session);
    co_return *session;
}

Task<std::optional<std::string>> AuthClient::accessToken(bool forceRefresh) {
    if (!session_) {
        co_return std::nullopt;
    }
    if (!forceRefresh && !session_->isExpired(now(), kRefreshMarginSeconds)) {
        co_return session_->accessToken;
    }
    // A failed refresh throws; an empty result means only that there was no session to begin with.
    auto refresh = refreshSession();
    const AuthSession session = co_await std::move(refresh);
    co_return session.accessToken;
}

Task<AuthUser> AuthClient::getUser() {
    auto call = transport_->call("GET", "/auth/v1/user");
    const BufferedResponse response = co_await std::move(call);
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throwAuthError(response);
    }
    // Answers the caller only; the user held in session_ is not updated.
    co_return userFrom(authBody(response));
}

Task<void> AuthClient::signOut() {
    if (session_) {
        try {
            auto call = transport_->call("POST", "/auth/v1/logout", std::string("{}"), {},
                                         session_->accessToken);
            // The status is not examined, so a refusal by the backend does not stop the local
            // sign-out either.
            co_await std::move(call);
        } catch (const std::exception&) {
            // Signing out must work offline: the local session goes in any case.
        }
    }
    // Runs without a session too, so a leftover record is removed and the listeners are told.
    auto clear = setSession(std::nullopt);
    co_await std::move(clear);
}

Task<void> AuthClient::resetPasswordForEmail(std::string email, std::string redirectTo) {
    std::string path = "/auth/v1/recover";
    if (!redirectTo.empty()) {
        // Encoded because the target may have a query of its own: in "a=1&b=2" a bare "&" would
        // turn b into a parameter of this request.
        path += "?redirect_to=" + text::percentEncodeComponent(redirectTo);
    }
    auto call = transport_->call("POST", std::move(path), Json{{"email", email}}.dump(), {},
                                 transport_->settings().publicKey);
    const BufferedResponse response = co_await std::move(call);
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throwAuthError(response);
    }
}

}  // namespace kestrova::backend
