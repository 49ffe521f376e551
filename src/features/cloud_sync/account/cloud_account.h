// CloudAccount: the app-wide account state the rest of the app reads instead of asking the
// backend: the session and whether it counts as signed in, the cloud-sync switch (kept in the
// secret store, on unless turned off), the terms status and gate, whether sync may run, and the
// one-shot flag that asks the home screen to set sync up. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "features/cloud_sync/account/account_backend.h"
#include "features/cloud_sync/account/legal_acceptance.h"
#include "services/secure_storage/secret_store.h"

namespace kestrova::cloud_account {

inline constexpr const char* kCloudSyncEnabledKey = "is_cloud_sync_enabled";

struct CloudAccountState {
    std::optional<AccountUser> sessionUser;  // whatever the session holds
    std::optional<AccountUser> user;         // the confirmed user, or none
    std::optional<bool> cloudSyncEnabled;    // none while loading
    std::optional<std::string> switchError;  // the last failed write of the switch
    LegalStatusLoad legal;
    bool syncSetupTrigger = false;

    bool signedIn() const { return user.has_value(); }
    cloud_sync::CloudSyncLegalGate legalGate() const { return legalGateFor(signedIn(), legal); }
    bool cloudSyncAllowed() const {
        return signedIn() && cloudSyncEnabled != false &&
               legalGate() == cloud_sync::CloudSyncLegalGate::accepted;
    }
};

class CloudAccount {
  public:
    using Listener = std::function<void(const CloudAccountState&)>;

    CloudAccount(std::shared_ptr<AccountBackend> backend,
                 std::shared_ptr<services::SecretStore> secrets);
    ~CloudAccount();
    CloudAccount(const CloudAccount&) = delete;
    CloudAccount& operator=(const CloudAccount&) = delete;

    // Reads the switch, starts the backend and follows its session.
    Task<void> start();

    const CloudAccountState& state() const noexcept { return state_; }
    AccountBackend& backend() { return *backend_; }
    const std::shared_ptr<AccountBackend>& backendPtr() const { return backend_; }

    int listen(Listener listener);
    void unlisten(int id);

    // Reads the session again (after a sign-in or sign-out made elsewhere).
    void sessionChanged();

    // Loads the terms status again; the gate keeps its answer until the new one arrives.
    void refreshLegalStatus();
    // Ends once the state holds the newest load's answer, also when a newer load overtook it.
    Task<void> reloadLegalStatus();
    // Records the acceptance with its source, then reloads the status and refreshes the
    // session (its failure is ignored). Throws when the acceptance could not be recorded.
    Task<void> acceptLegalDocuments(std::string source);

    // Writes the switch. Turning sync off takes effect even when the write fails (the failure
    // is thrown after the state says off), so uploads never go on behind an error.
    Task<void> setCloudSyncEnabled(bool enabled);

    void raiseSyncSetupTrigger();
    void lowerSyncSetupTrigger();

  private:
    Task<void> readSwitch();
    Task<void> loadLegal(int generation);
    Task<std::optional<LegalAcceptanceStatus>> fetchLegalStatus();
    void publish(CloudAccountState next);
    void legalSettled(int generation);

    std::shared_ptr<AccountBackend> backend_;
    std::shared_ptr<services::SecretStore> secrets_;
    CloudAccountState state_;
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
    int sessionListener_ = 0;
    int legalGeneration_ = 0;
    int answeredGeneration_ = 0;  // the load whose answer state_.legal holds
    Completer<> legalAnswered_;   // completed (and replaced) at each answer
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace kestrova::cloud_account
