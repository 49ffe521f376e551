// Who owns the notes on this device: the owner is recorded in the preferences (or inferred from
// the settings row), and every sync checks the signed-in account against it, so two accounts'
// libraries are never mixed. A mismatch pauses sync and is handed to the notifier the prompt
// watches.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/prefs/preferences_store.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::cloud_sync {

inline constexpr const char* kOwnerUserIdKey = "sync.local_data_owner.user_id.v1";
inline constexpr const char* kOwnerEmailKey = "sync.local_data_owner.email.v1";

struct LocalDataOwner {
    std::string userId;
    std::optional<std::string> email;
    friend bool operator==(const LocalDataOwner&, const LocalDataOwner&) = default;
};

struct AccountMismatch {
    LocalDataOwner owner;
    std::string userId;
    std::optional<std::string> email;
    // "<owner id>-><signed-in id>", remembered when the prompt is put off.
    std::string key() const { return owner.userId + "->" + userId; }
};

class LocalDataOwnerService {
  public:
    explicit LocalDataOwnerService(std::function<PreferencesStore*()> preferences)
        : preferences_(std::move(preferences)) {}
    std::optional<LocalDataOwner> readOwner() const;
    void recordOwner(const std::string& userId, const std::optional<std::string>& email);
    void forgetOwner();

  private:
    std::function<PreferencesStore*()> preferences_;
};

class AccountMismatchNotifier {
  public:
    // Ignored while one is held, and (unless the user asked) when it was put off before.
    void report(const AccountMismatch& mismatch, bool userAsked);
    void dismiss();
    void clear();
    const std::optional<AccountMismatch>& current() const noexcept { return current_; }
    // Told (with whether one is held now) each time the held mismatch comes or goes: the shell
    // shows its prompt from it. One listener; none unsets it.
    void setListener(std::function<void(bool held)> listener) { listener_ = std::move(listener); }

  private:
    void tell();

    std::optional<AccountMismatch> current_;
    std::set<std::string> dismissed_;
    std::function<void(bool)> listener_;
};

class LocalDataOwnerGuard : public std::enable_shared_from_this<LocalDataOwnerGuard> {
  public:
    LocalDataOwnerGuard(std::shared_ptr<LocalDataOwnerService> owners,
                        std::shared_ptr<db::AppDatabase> database,
                        std::shared_ptr<AccountMismatchNotifier> mismatches,
                        std::function<std::optional<std::string>()> signedInEmail);

    Task<std::optional<AccountMismatch>> check(std::string userId, bool userAsked = false);
    // The mismatch `check` would find (the recorded owner, else the one the notes name), without
    // recording or reporting anything: what the sign-out summary shows.
    Task<std::optional<AccountMismatch>> peekMismatch(std::string userId);
    // When the signed-in account changes: notes from before ownership was recorded get the
    // account last asked to sync here as their owner, before a sync prompt for the new account
    // names that one. Runs queued, one at a time; `check` and `peekMismatch` wait for it.
    void rememberLastAccount();

  private:
    Task<bool> localDataEmpty();
    Task<std::optional<std::string>> inferredOwner();
    static Task<void> recordLastAccount(std::shared_ptr<LocalDataOwnerGuard> self,
                                        std::shared_ptr<Completer<void>> previous,
                                        std::shared_ptr<Completer<void>> mine);
    Task<void> recordingDone();

    std::shared_ptr<LocalDataOwnerService> owners_;
    std::shared_ptr<db::AppDatabase> database_;
    std::shared_ptr<AccountMismatchNotifier> mismatches_;
    std::function<std::optional<std::string>()> signedInEmail_;
    std::shared_ptr<Completer<void>> pendingRecord_;
};

// The pass's ownership port over a guard: the mismatch's key, or none.
std::function<Task<std::optional<std::string>>(std::string, bool)> ownerCheckOf(
    std::shared_ptr<LocalDataOwnerGuard> guard);

}  // namespace kestrova::cloud_sync
