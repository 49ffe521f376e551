/*
 * Keeps one account state and hands it to listeners whenever part of it is replaced. Changes
 * follow one pattern: copy state_, alter the copy, and pass it to publish. Session changes from
 * the backend arrive through sessionChanged, which starts a terms load when the confirmed user
 * differs. Loads carry a generation number, so an overtaken one drops its answer, and legalSettled
 * wakes those waiting for the newest. Coroutines hold a weak reference to alive_ and test it after
 * a wait before touching members, because the account may be destroyed meanwhile.
 */
#include "features/cloud_sync/account/cloud_account.h"

#include <exception>

#include "services/backend/backend_errors.h"

namespace kestrova::cloud_account {

CloudAccount::CloudAccount(std::shared_ptr<AccountBackend> backend,
                           std::shared_ptr<services::SecretStore> secrets)
    : backend_(std::move(backend)), secrets_(std::move(secrets)) {
    // The callback captures this, so the destructor must remove it; the backend is shared and can
    // outlive the account.
    sessionListener_ = backend_->addSessionListener([this] { sessionChanged(); });
}

CloudAccount::~CloudAccount() {
    backend_->removeSessionListener(sessionListener_);
    // A reload still waiting for a newer answer wakes, finds the account gone and ends.
    legalAnswered_.complete();
}

// The switch is read before the backend starts, so listeners learn it without waiting for that
// start. The closing sessionChanged picks up the session the backend holds by then.
Task<void> CloudAccount::start() {
    std::weak_ptr<char> alive = alive_;
    auto reading = readSwitch();
    co_await std::move(reading);
    if (alive.expired()) {
        co_return;
    }
    auto starting = backend_->ensureStarted();
    co_await std::move(starting);
    if (alive.expired()) {
        co_return;
    }
    sessionChanged();
}

Task<void> CloudAccount::readSwitch() {
    std::weak_ptr<char> alive = alive_;
    bool enabled = true;
    try {
        auto read = secrets_->read(kCloudSyncEnabledKey);
        const std::optional<std::string> stored = co_await std::move(read);
        // A missing entry means on; a stored value other than "true" means off.
        enabled = !stored || *stored == "true";
    } catch (const std::exception&) {
        enabled = true;  // an unreadable store keeps sync on
    }
    if (alive.expired()) {
        co_return;
    }
    // The copy is taken after the wait, so changes published during the read are not overwritten
    // by an old state.
    CloudAccountState next = state_;
    next.cloudSyncEnabled = enabled;
    publish(std::move(next));
}

int CloudAccount::listen(Listener listener) {
    // Ids count up and are not reused, so a late unlisten cannot remove somebody else's listener.
    // The new listener is not called until the next publish.
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void CloudAccount::unlisten(int id) {
    listeners_.erase(id);
}

void CloudAccount::publish(CloudAccountState next) {
    state_ = std::move(next);
    // Listeners may add or remove listeners while being called, so the loop walks a copy. The
    // contains check skips one removed during the round; one added during it waits for the next.
    const auto copy = listeners_;
    for (const auto& [id, listener] : copy) {
        if (listeners_.contains(id)) {
            listener(state_);
        }
    }
}

// Compares user ids, with an empty string for nobody. A refreshed session of the same user is
// published but starts no load, which matters because loadLegal refreshes the session itself and
// could otherwise set off load after load.
void CloudAccount::sessionChanged() {
    CloudAccountState next = state_;
    next.sessionUser = backend_->sessionUser();
    next.user = isConfirmedUser(next.sessionUser) ? next.sessionUser : std::nullopt;
    const bool userChanged =
        (next.user ? next.user->id : "") != (state_.user ? state_.user->id : "");
    if (userChanged) {
        // A new signed-in state: the terms are checked afresh for it.
        next.legal = LegalStatusLoad{next.user.has_value(), false, std::nullopt};
        // Outdates a load still running for the previous user: if it began as 3 and this makes 4,
        // its answer is dropped.
        ++legalGeneration_;
    }
    publish(std::move(next));
    if (userChanged && state_.user) {
        spawn(loadLegal(legalGeneration_), "legal status");
    } else if (userChanged) {
        legalSettled(legalGeneration_);  // signed out: no load will answer
    }
}

void CloudAccount::refreshLegalStatus() {
    if (!state_.user) {
        return;
    }
    // The increment comes first, so the new load owns the newest number and earlier ones become
    // stale.
    spawn(loadLegal(++legalGeneration_), "legal status");
}

// If this load is 5 and a user change starts 6, load 5 ends without settling. The loop then waits
// until 6 has answered, and goes round again if yet another load has begun by the time it wakes.
Task<void> CloudAccount::reloadLegalStatus() {
    if (!state_.user) {
        co_return;
    }
    std::weak_ptr<char> alive = alive_;
    auto loading = loadLegal(++legalGeneration_);
    co_await std::move(loading);
    // A newer load overtook this one and dropped its answer: the caller reads the state next, so
    // wait for the newest answer rather than hand back a state that holds none.
    while (!alive.expired() && answeredGeneration_ != legalGeneration_) {
        auto answered = legalAnswered_.future();
        co_await std::move(answered);
    }
}

// The fresh completer is in place before the old one completes, so a waiter that resumes and waits
// again gets the next answer's future rather than a finished one.
void CloudAccount::legalSettled(int generation) {
    answeredGeneration_ = generation;
    Completer<> answered = std::move(legalAnswered_);
    legalAnswered_ = Completer<>();
    answered.complete();
}

// Errors pass through to loadLegal, which sorts them. No member is used after the wait, so no
// alive check is needed here.
Task<std::optional<LegalAcceptanceStatus>> CloudAccount::fetchLegalStatus() {
    auto call = backend_->rpc("get_my_legal_acceptance_status", backend::Json::object());
    const backend::Json answer = co_await std::move(call);
    co_return LegalAcceptanceStatus::fromJson(answer);
}

// Asks once, and a second time only if the first answer held no status and the session refresh
// worked. An exception from the first call skips the retry.
Task<void> CloudAccount::loadLegal(int generation) {
    std::weak_ptr<char> alive = alive_;
    LegalStatusLoad result;
    try {
        auto first = fetchLegalStatus();
        result.status = co_await std::move(first);
        if (!result.status && !alive.expired()) {
            // No answer: a refreshed session may get one.
            bool refreshed = false;
            // Caught here so that a failed refresh counts as "no status" and does not reach the
            // outer handlers, where it could mark the load as failed.
            try {
                auto refresh = backend_->refreshSession();
                co_await std::move(refresh);
                refreshed = true;
            } catch (const std::exception&) {
            }
            if (refreshed && !alive.expired()) {
                auto second = fetchLegalStatus();
                result.status = co_await std::move(second);
            }
        }
    } catch (const backend::PostgrestException&) {
        result.status.reset();  // a query error: no status
    } catch (const backend::AuthException&) {
        result.status.reset();
    } catch (const std::exception&) {
        result.failed = true;  // unreachable
    }
    // An overtaken load must neither publish nor settle: its answer may belong to another user,
    // and settling would wake waiters too early.
    if (alive.expired() || generation != legalGeneration_) {
        co_return;
    }
    CloudAccountState next = state_;
    if (!result.status) {
        // No new answer: the last one stands (a user change cleared it for the new user).
        result.status = state_.legal.status;
    }
    // The failed flag comes from this load even when the status is carried over, so an unreachable
    // service is reported beside the last known answer.
    next.legal = std::move(result);
    publish(std::move(next));
    if (!alive.expired()) {
        // Settles after publishing, so a waiting reload finds the answer already in the state.
        legalSettled(generation);
    }
}

Task<void> CloudAccount::acceptLegalDocuments(std::string source) {
    std::weak_ptr<char> alive = alive_;
    auto call = backend_->rpc("accept_current_legal_documents",
                              backend::Json{{"p_acceptance_source", source}});
    // A failure here goes straight to the caller, before any reload.
    co_await std::move(call);
    if (alive.expired()) {
        co_return;
    }
    auto reload = reloadLegalStatus();
    co_await std::move(reload);
    // The user may have signed out during the reload, which leaves no session to refresh.
    if (alive.expired() || !backend_->sessionUser()) {
        co_return;
    }
    try {
        auto refresh = backend_->refreshSession();
        co_await std::move(refresh);
    } catch (const std::exception&) {
        // The acceptance stands; the next refresh picks the new claims up.
    }
}

Task<void> CloudAccount::setCloudSyncEnabled(bool enabled) {
    std::weak_ptr<char> alive = alive_;
    std::exception_ptr failure;
    std::string message;
    try {
        auto write = services::writeWithDuplicateRetry(*secrets_, kCloudSyncEnabledKey,
                                                       enabled ? "true" : "false");
        co_await std::move(write);
    } catch (const std::exception& error) {
        // Kept for later, because the state has to be published before the caller sees the
        // exception.
        failure = std::current_exception();
        message = std::string("Failed to write cloud sync status: ") + error.what();
    }
    // With the account gone there is no state to update, and a failed write ends quietly.
    if (alive.expired()) {
        co_return;
    }
    CloudAccountState next = state_;
    if (!failure) {
        next.cloudSyncEnabled = enabled;
        next.switchError.reset();
    } else {
        // Off fails closed: sync stops for this run even though the store kept the old value.
        if (!enabled) {
            next.cloudSyncEnabled = false;
        }
        // A failed switch to on leaves cloudSyncEnabled as it was and records only the message.
        next.switchError = message;
    }
    publish(std::move(next));
    if (failure) {
        throw services::SecretStoreError("write_failed", message);
    }
}

void CloudAccount::raiseSyncSetupTrigger() {
    // Returns without publishing when already raised, so listeners are not called for an unchanged
    // state.
    if (state_.syncSetupTrigger) {
        return;
    }
    CloudAccountState next = state_;
    next.syncSetupTrigger = true;
    publish(std::move(next));
}

void CloudAccount::lowerSyncSetupTrigger() {
    if (!state_.syncSetupTrigger) {
        return;
    }
    CloudAccountState next = state_;
    next.syncSetupTrigger = false;
    publish(std::move(next));
}

}  // namespace kestrova::cloud_account
