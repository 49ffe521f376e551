// AuthClient: e-mail and password authentication against the backend's "/auth/v1". The session
// (access and refresh token) is kept in the secret store under "backend_session", never in the
// preferences file, so a sign-in survives a restart. Every request asks accessToken(), which
// refreshes the session shortly before it expires; concurrent refreshes share one request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "services/backend/backend_transport.h"
#include "services/secure_storage/secret_store.h"

namespace kestrova::backend {

inline constexpr const char* kSessionSecretKey = "backend_session";

struct AuthUser {
    std::string id;
    std::string email;
    // When the address was confirmed (the backend's text); none while it waits for its link.
    std::optional<std::string> emailConfirmedAt;
};

struct AuthSession {
    std::string accessToken;
    std::string refreshToken;
    std::string tokenType = "bearer";
    std::int64_t expiresAt = 0;  // seconds since the epoch
    AuthUser user;

    // Expired, or expiring within `marginSeconds`.
    bool isExpired(std::int64_t nowSeconds, std::int64_t marginSeconds = 0) const {
        return expiresAt <= nowSeconds + marginSeconds;
    }
    Json toJson() const;
    // Throws AuthException for a body that is not a session.
    static AuthSession fromJson(const Json& json, std::int64_t nowSeconds);
};

// What a sign-up answers: a session when the account is usable at once, else the new user alone
// (the backend sent a confirmation e-mail).
struct SignUpResult {
    std::optional<AuthSession> session;
    std::optional<AuthUser> user;
};

class AuthClient {
  public:
    using Clock = std::function<std::int64_t()>;  // seconds since the epoch

    AuthClient(std::shared_ptr<BackendTransport> transport,
               std::shared_ptr<services::SecretStore> sessionStore, Clock clock = {});

    // Reads back a stored session (a broken one is dropped).
    Task<void> initialize();

    Task<AuthSession> signInWithPassword(std::string email, std::string password);
    // The new session, or none when the backend wants the address confirmed first.
    Task<std::optional<AuthSession>> signUp(std::string email, std::string password);
    // The same with user metadata, answering the new user also when no session came.
    Task<SignUpResult> signUpWithMetadata(std::string email, std::string password, Json metadata);
    // Sends the confirmation e-mail of a sign-up again.
    Task<void> resendSignupConfirmation(std::string email);
    // Exchanges the token of a recovery link for a session.
    Task<AuthSession> verifyRecoveryToken(std::string tokenHash);
    // Sets a new account password for the signed-in user.
    Task<void> updatePassword(std::string newPassword);
    // Refreshes with the current session's refresh token. A refused token signs out.
    Task<AuthSession> refreshSession();
    Task<AuthUser> getUser();
    // Ends the session on the backend (best effort) and forgets it locally.
    Task<void> signOut();
    Task<void> resetPasswordForEmail(std::string email, std::string redirectTo = {});

    const std::optional<AuthSession>& currentSession() const noexcept { return session_; }
    std::int64_t now() const { return clock_(); }

    // The session's access token, refreshed when it expires within 60 s (or always with
    // `forceRefresh`); none when signed out.
    Task<std::optional<std::string>> accessToken(bool forceRefresh = false);

    // Called after every change of the session (sign-in, refresh, sign-out).
    using SessionListener = std::function<void(const std::optional<AuthSession>&)>;
    void setOnSessionChanged(SessionListener callback) { onSessionChanged_ = std::move(callback); }
    // Further listeners (the account state); the id removes one again.
    int addSessionListener(SessionListener listener);
    void removeSessionListener(int id);

  private:
    Task<AuthSession> requestSession(std::string path, Json body);
    Task<void> setSession(std::optional<AuthSession> session);
    Task<AuthSession> doRefresh(std::string refreshToken);

    std::shared_ptr<BackendTransport> transport_;
    std::shared_ptr<services::SecretStore> store_;
    Clock clock_;
    std::optional<AuthSession> session_;
    std::shared_ptr<Completer<AuthSession>> refreshing_;
    SessionListener onSessionChanged_;
    std::vector<std::pair<int, SessionListener>> listeners_;
    int nextListenerId_ = 1;
};

// Raises AuthException from an error answer of "/auth/v1".
[[noreturn]] void throwAuthError(const BufferedResponse& response);

}  // namespace kestrova::backend
