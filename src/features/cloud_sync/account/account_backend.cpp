/*
 * Implements AccountBackend over a backend client that is looked up through a function at each
 * use, since it may not exist until the start function has run. Most requests go through
 * started(), which starts the backend if needed and throws when there is still no client.
 * sessionUser() and signOut() do not start anything and treat a missing client as signed out.
 * Session changes reach the registered listeners through a single relay that attach() places on
 * the client.
 */
#include "features/cloud_sync/account/account_backend.h"

#include <map>
#include <memory>

#include "services/backend/backend_client.h"
#include "services/backend/backend_errors.h"

namespace kestrova::cloud_account {
namespace {

AccountUser accountUserOf(const backend::AuthUser& user) {
    return AccountUser{user.id, user.email, user.emailConfirmedAt};
}

class ClientAccountBackend final : public AccountBackend {
  public:
    ClientAccountBackend(std::function<backend::BackendClient*()> client,
                         std::function<Task<void>()> start)
        : client_(std::move(client)), start_(std::move(start)) {}

    ~ClientAccountBackend() override {
        // The stored pointer is only compared, not followed, until it proves to be the current
        // client. A client that has been replaced may no longer exist, so its listener is left
        // alone.
        if (attached_ != nullptr && attached_ == client_()) {
            attached_->auth().removeSessionListener(attachedId_);
        }
    }

    bool available() const override { return client_() != nullptr; }

    // Calls the start function only while there is no client. A std::exception from it is
    // swallowed, so callers must check for a client afterwards, as started() does.
    Task<void> ensureStarted() override {
        if (!available() && start_) {
            try {
                auto starting = start_();
                co_await std::move(starting);
            } catch (const std::exception&) {
                // Not configured or not reachable: the screens say so through their requests.
            }
        }
        // Runs after a failed start as well, and also picks up a client that was created
        // elsewhere; without a client it does nothing.
        attach();
    }

    std::optional<AccountUser> sessionUser() const override {
        backend::BackendClient* client = client_();
        if (client == nullptr || !client->auth().currentSession()) {
            return std::nullopt;
        }
        return accountUserOf(client->auth().currentSession()->user);
    }

    Task<std::optional<AccountUser>> signIn(std::string email, std::string password) override {
        backend::AuthClient& auth = *co_await started();
        auto request = auth.signInWithPassword(std::move(email), std::move(password));
        const backend::AuthSession session = co_await std::move(request);
        co_return accountUserOf(session.user);
    }

    Task<SignUpOutcome> signUp(std::string email, std::string password,
                               backend::Json metadata) override {
        backend::AuthClient& auth = *co_await started();
        auto request =
            auth.signUpWithMetadata(std::move(email), std::move(password), std::move(metadata));
        const backend::SignUpResult result = co_await std::move(request);
        SignUpOutcome outcome;
        // The session and the user are reported separately, because the result may hold one
        // without the other.
        outcome.hasSession = result.session.has_value();
        if (result.user) {
            outcome.user = accountUserOf(*result.user);
        }
        co_return outcome;
    }

    Task<void> signOut() override {
        backend::BackendClient* client = client_();
        // Signing out skips started(), so it does not start a backend just to end a session.
        if (client == nullptr) {
            co_return;
        }
        auto request = client->auth().signOut();
        co_await std::move(request);
    }

    Task<void> resendSignupConfirmation(std::string email) override {
        backend::AuthClient& auth = *co_await started();
        auto request = auth.resendSignupConfirmation(std::move(email));
        co_await std::move(request);
    }

    Task<void> resetPasswordForEmail(std::string email, std::string redirectTo) override {
        backend::AuthClient& auth = *co_await started();
        auto request = auth.resetPasswordForEmail(std::move(email), std::move(redirectTo));
        co_await std::move(request);
    }

    Task<void> verifyRecoveryToken(std::string tokenHash) override {
        backend::AuthClient& auth = *co_await started();
        auto request = auth.verifyRecoveryToken(std::move(tokenHash));
        co_await std::move(request);
    }

    Task<void> updatePassword(std::string newPassword) override {
        backend::AuthClient& auth = *co_await started();
        auto request = auth.updatePassword(std::move(newPassword));
        co_await std::move(request);
    }

    Task<void> refreshSession() override {
        backend::AuthClient& auth = *co_await started();
        auto request = auth.refreshSession();
        co_await std::move(request);
    }

    Task<backend::Json> rpc(std::string name, backend::Json params) override {
        // Awaited for its effect only: it makes sure a client exists, or throws before client_()
        // is followed below.
        co_await started();
        auto request = client_()->rpc(std::move(name), std::move(params));
        co_return co_await std::move(request);
    }

    // Turns a function's error reply into an ordinary answer, so a 404 comes back with status 404
    // and its body instead of as an exception. Other exceptions, such as the one from started(),
    // still reach the caller.
    Task<FunctionAnswer> invokeFunction(std::string name, backend::Json body) override {
        co_await started();
        FunctionAnswer answer;
        try {
            auto request = client_()->functions().invoke(std::move(name), std::move(body));
            const backend::Json json = co_await std::move(request);
            // invoke() returns just the JSON, so a call that does not throw is reported as 200.
            answer.status = 200;
            answer.body = json.dump();
        } catch (const backend::FunctionException& error) {
            answer.status = error.statusCode();
            answer.reasonPhrase = error.what();
            answer.body = error.body();
        }
        co_return answer;
    }

    // Ids count up from 1 and are not reused, so an old id cannot remove a newer listener. Without
    // a client yet, the listener is stored and the relay follows once ensureStarted() finds one.
    int addSessionListener(SessionListener listener) override {
        const int id = nextId_++;
        listeners_->emplace(id, std::move(listener));
        attach();
        return id;
    }

    void removeSessionListener(int id) override { listeners_->erase(id); }

  private:
    // The auth client of a started backend; throws like a refused request without one.
    Task<backend::AuthClient*> started() {
        auto starting = ensureStarted();
        co_await std::move(starting);
        backend::BackendClient* client = client_();
        if (client == nullptr) {
            throw backend::AuthException("Cloud sync is not configured in this build.", 0,
                                         "not_configured");
        }
        co_return &client->auth();
    }

    // Relays the client's session changes once it exists.
    void attach() {
        backend::BackendClient* client = client_();
        // A client that already has the relay is skipped; a second relay would call each listener
        // twice per change.
        if (client == nullptr || client == attached_) {
            return;
        }
        attached_ = client;
        attachedId_ = client->auth().addSessionListener(
            [listeners = std::weak_ptr(listeners_)](const std::optional<backend::AuthSession>&) {
                if (auto alive = listeners.lock()) {
                    // Looping over a copy lets a listener add or remove listeners while it runs.
                    // One removed during a round is still called in that round.
                    const auto copy = *alive;
                    for (const auto& [id, listener] : copy) {
                        listener();
                    }
                }
            });
    }

    std::function<backend::BackendClient*()> client_;
    std::function<Task<void>()> start_;
    std::shared_ptr<std::map<int, SessionListener>> listeners_ =
        std::make_shared<std::map<int, SessionListener>>();
    int nextId_ = 1;
    backend::BackendClient* attached_ = nullptr;
    int attachedId_ = 0;
};

}  // namespace

// Decides whether an account needs no further email confirmation. No user gives false, and a user
// whose email is empty or only whitespace gives true, as there is nothing to confirm. Otherwise a
// confirmation time must be present and not an empty string.
bool isConfirmedUser(const std::optional<AccountUser>& user) {
    if (!user) {
        return false;
    }
    const auto begin = user->email.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return true;
    }
    return user->emailConfirmedAt.has_value() && !user->emailConfirmedAt->empty();
}

std::shared_ptr<AccountBackend> makeClientAccountBackend(
    std::function<backend::BackendClient*()> client, std::function<Task<void>()> start) {
    return std::make_shared<ClientAccountBackend>(std::move(client), std::move(start));
}

}  // namespace kestrova::cloud_account
