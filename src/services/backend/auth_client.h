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

#include "core/async/completer.h"
#include "services/backend/backend_transport.h"
#include "services/secure_storage/secret_store.h"

namespace kestrova::backend {

inline constexpr const char* kSessionSecretKey = "backend_session";

struct AuthUser {
    std::string id;
    std::string email;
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
    // Refreshes with the current session's refresh token. A refused token signs out.
    Task<AuthSession> refreshSession();
    Task<AuthUser> getUser();
    // Ends the session on the backend (best effort) and forgets it locally.
    Task<void> signOut();
    Task<void> resetPasswordForEmail(std::string email);

    const std::optional<AuthSession>& currentSession() const noexcept { return session_; }
    std::int64_t now() const { return clock_(); }

    // The session's access token, refreshed when it expires within 60 s (or always with
    // `forceRefresh`); none when signed out.
    Task<std::optional<std::string>> accessToken(bool forceRefresh = false);

    // Called after every change of the session (sign-in, refresh, sign-out).
    void setOnSessionChanged(std::function<void(const std::optional<AuthSession>&)> callback) {
        onSessionChanged_ = std::move(callback);
    }

  private:
    Task<AuthSession> requestSession(std::string path, Json body);
    Task<void> setSession(std::optional<AuthSession> session);
    Task<AuthSession> doRefresh(std::string refreshToken);

    std::shared_ptr<BackendTransport> transport_;
    std::shared_ptr<services::SecretStore> store_;
    Clock clock_;
    std::optional<AuthSession> session_;
    std::shared_ptr<Completer<AuthSession>> refreshing_;
    std::function<void(const std::optional<AuthSession>&)> onSessionChanged_;
};

// Raises AuthException from an error answer of "/auth/v1".
[[noreturn]] void throwAuthError(const BufferedResponse& response);

}  // namespace kestrova::backend
