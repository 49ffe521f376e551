// AccountBackend: the account service as the account screens and flows use it (session,
// sign-in, sign-up, mails, procedures, server functions). The app's one is over the process-wide
// backend client; tests use the stand-in through the same client or a fake.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "services/backend/backend_transport.h"

namespace kestrova::backend {
class BackendClient;
}

namespace kestrova::cloud_account {

struct AccountUser {
    std::string id;
    std::string email;
    std::optional<std::string> emailConfirmedAt;
    friend bool operator==(const AccountUser&, const AccountUser&) = default;
};

// Only a confirmed user counts as signed in for cloud sync: one without an e-mail address, or
// one whose address was confirmed.
bool isConfirmedUser(const std::optional<AccountUser>& user);

struct SignUpOutcome {
    bool hasSession = false;
    std::optional<AccountUser> user;
};

// A server function's answer, whatever its status.
struct FunctionAnswer {
    int status = 0;
    std::string reasonPhrase;
    std::string body;
};

class AccountBackend {
  public:
    using SessionListener = std::function<void()>;
    virtual ~AccountBackend() = default;

    // False while there is no started backend (not configured, or its start failed).
    virtual bool available() const = 0;
    // Starts the backend when it has not started yet; quiet on failure.
    virtual Task<void> ensureStarted() = 0;
    virtual std::optional<AccountUser> sessionUser() const = 0;

    // Failures of the account service are backend::AuthException.
    virtual Task<std::optional<AccountUser>> signIn(std::string email, std::string password) = 0;
    virtual Task<SignUpOutcome> signUp(std::string email, std::string password,
                                       backend::Json metadata) = 0;
    virtual Task<void> signOut() = 0;
    virtual Task<void> resendSignupConfirmation(std::string email) = 0;
    virtual Task<void> resetPasswordForEmail(std::string email, std::string redirectTo) = 0;
    virtual Task<void> verifyRecoveryToken(std::string tokenHash) = 0;
    virtual Task<void> updatePassword(std::string newPassword) = 0;
    virtual Task<void> refreshSession() = 0;

    virtual Task<backend::Json> rpc(std::string name, backend::Json params) = 0;
    virtual Task<FunctionAnswer> invokeFunction(std::string name, backend::Json body) = 0;

    // Called after every change of the session; the id removes it again.
    virtual int addSessionListener(SessionListener listener) = 0;
    virtual void removeSessionListener(int id) = 0;
};

// Over a client that the getter yields (null: not available yet); `start` starts it.
std::shared_ptr<AccountBackend> makeClientAccountBackend(
    std::function<backend::BackendClient*()> client, std::function<Task<void>()> start);

}  // namespace kestrova::cloud_account
