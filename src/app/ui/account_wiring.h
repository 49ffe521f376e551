// AccountWiring: the cloud account inside the running app. It owns the account state over the
// process-wide backend client and the desktop keyring, installs the account pages on their
// routes (sign-in, password reset, the account's data page), feeds the root state and the root
// prompts, runs the first-sync setup when a sign-in asks for it, and carries out sign-out, local
// wipe and recovery, cloud reset, re-key and account deletion.
#pragma once

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "app/prompts/legal_prompt_memory.h"
#include "app/prompts/root_prompt_coordinator.h"
#include "app/prompts/root_prompt_ports.h"
#include "app/widgets/app_header_actions.h"
#include "core/async/async_mutex.h"
#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "db/lock_recovery/database_recovery_controller.h"
#include "features/cloud_sync/account/cloud_account.h"
#include "features/cloud_sync/account/cloud_account_deletion_service.h"
#include "features/cloud_sync/account/initial_sync_flag.h"
#include "features/cloud_sync/account/logout_service.h"
#include "features/cloud_sync/account/widgets/cloud_sync_card.h"
#include "features/cloud_sync/account/widgets/legal_acceptance_dialog.h"
#include "features/cloud_sync/models/sync_enums.h"
#include "features/cloud_sync/models/sync_result.h"
#include "features/home_screen/services/first_sync_setup.h"

namespace kestrova::cloud_sync {
class AppSyncEngine;
class AccountMismatchNotifier;
class DbRecoveryNotifier;
}  // namespace kestrova::cloud_sync

namespace kestrova::app {

class MainAppState;

struct AccountWiringInputs {
    ProviderContainer* container = nullptr;
    std::shared_ptr<cloud_sync::AppSyncEngine> engine;
    std::shared_ptr<services::SecretStore> secrets;
    std::shared_ptr<cloud_sync::AccountMismatchNotifier> mismatches;
    // The one slot of root prompts: the first-sync setup takes it while it runs.
    std::shared_ptr<RootPromptCoordinator> promptSlot;
    // The terms already put to the user in this run, shared with the shell's legal prompt.
    std::shared_ptr<LegalPromptMemory> legalAsked;
    db::DatabaseSlot slot;
    std::function<Gtk::Window*()> window = [] { return nullptr; };
    std::function<void(const std::string& message, bool isError)> toast = [](const std::string&,
                                                                             bool) {};
    std::function<bool(const std::string& address)> openUrl = [](const std::string&) {
        return false;
    };
    // Tests: the account service; unset: the process-wide backend client.
    std::shared_ptr<cloud_account::AccountBackend> backend;
    // Replans the local notifications after a manual pass brought changes in (the notification
    // scheduler plugs in here; without one nothing is replanned).
    std::function<void()> replanNotifications = [] {};
};

class AccountWiring {
  public:
    explicit AccountWiring(AccountWiringInputs inputs);
    ~AccountWiring();
    AccountWiring(const AccountWiring&) = delete;
    AccountWiring& operator=(const AccountWiring&) = delete;

    const std::shared_ptr<cloud_account::CloudAccount>& account() const { return account_; }
    // The prompts' view of the account.
    std::shared_ptr<RootPromptAccountPort> promptPort();
    // The terms flow of the root prompt ("in_app_modal", no toast).
    void runLegalPrompt(Gtk::Window& window, const LegalAcceptanceStatus& status,
                        std::function<void(bool)> done);
    // The mismatch prompt's two dialogs.
    void showMismatchDialog(Gtk::Window& window, const AccountMismatch& mismatch,
                            std::function<void(std::optional<AccountMismatchChoice>)> done);
    void showRemoveNotesDialog(Gtk::Window& window, const AccountMismatch& mismatch,
                               std::function<void(bool)> done);
    // Follows the account into the root state from now on.
    void connectRoot(MainAppState& root);
    void installScreens();
    void removeScreens();
    std::unique_ptr<Gtk::Widget> makeSyncIndicator();
    // The settings' "Account" page: the cloud sync card under a back arrow; its sign-in button
    // opens the sign-in page on the same navigator (inside the drawer), else on the router.
    std::unique_ptr<Gtk::Widget> makeAccountPage(std::function<void()> fallback);
    // "Data & backups" and "Files" opened from the settings: inside the settings' navigator
    // (the drawer), their back button closing them there, else `fallback`.
    std::unique_ptr<Gtk::Widget> makeDataManagementPage(std::function<void()> fallback);
    std::unique_ptr<Gtk::Widget> makeFilesPage(std::function<void()> fallback);
    // Where a manual pass that succeeded (or settled conflicts) asks for the notifications to be
    // planned again.
    void setNotificationReplanner(std::function<void()> replan) {
        in_.replanNotifications = std::move(replan);
    }
    // The account's part of a header's actions: the signed-out invitation (the dialog, then the
    // sign-in page) and named routes. The signed-in state comes with the header's environment
    // (`CloudAccount::state().signedIn()`).
    void fillHeaderPorts(AppHeaderActionsPorts& ports);
    // Opens a "kestrova://" link from the browser.
    void openLink(const std::string& uri);

    // The flows of the account's pages. Clearing asks first; its "Export notes first" runs
    // `openExport` instead of clearing.
    void clearLocalData(bool recoverOnly, std::function<void()> openExport = {});
    // The recovery a screen already confirmed: the damaged database is kept aside and a fresh
    // one opened; false when it did not finish.
    Task<bool> recoverDatabase() { return wipe(true, false); }
    // The same recovery without its dialog, for a screen that shows the recovery state itself
    // (the home's loading view): the wipe's steps go to dbRecoveryStateProvider, its failure is
    // thrown after it was reported there.
    Task<void> wipeForRecovery() { return runWipe(true); }
    void clearCloudData();
    void changeEncryptionPassword();
    void deleteCloudAccount();
    // The account was found deleted on another device: this device lets go of it as a deletion
    // here does (sync bookkeeping, secrets, switch, session; the notes stay) and says so.
    Task<void> letGoOfDeletedAccount();
    void runFirstSyncSetup();
    // The cloud icon's click on an issue or a put-off first download: the user's own sync.
    Task<void> runManualSyncFromIcon();
    // A sync the user asked for: none when a check stopped it (its message shown), when the
    // user cancelled the password, or when the app went away.
    Task<std::optional<cloud_sync::SyncResult>> runManualSync(bool showSuccessToast,
                                                              bool forceFullSync);
    // The home's empty-list card while the first download runs (its button downloads).
    std::unique_ptr<Gtk::Widget> makeDownloadingNotesCard();

  private:
    // The account card's sync state, its changes and its "Sync now".
    void fillCardSyncHooks(cloud_account::CloudSyncCardHooks& card);
    class PromptPort;
    std::unique_ptr<Gtk::Widget> makeDataManagementScreen(std::function<void()> leave);
    enum class PasswordAcceptance { accepted, rejected, failed };
    Task<PasswordAcceptance> acceptManualSyncPassword(std::string password);
    Task<std::optional<std::string>> promptManualSyncPassword(bool isNew, std::string message);
    // The stored password, or one asked for (a new one for an empty cloud, the one it uses
    // otherwise); none when the user cancels or the cloud could not be looked at (said so).
    Task<std::optional<std::string>> ensureManualSyncPassword();
    // What the sign-out and the clearing of local data tell the user they would lose: whether the
    // first sync finished and how many changes the cloud has not received (each none when it
    // could not be read in time). The owner of the notes is left to the sign-out.
    Task<cloud_account::SignOutSummary> readUnsyncedSummary();
    Task<std::optional<cloud_sync::SignOutChoice>> askSignOut();
    Task<void> runLogout();
    home::FirstSyncPorts firstSyncPorts();
    // Starts the setup on a sign-in that asks for it, checks for a password once per signed-in
    // user, and drops the hold on sign-out.
    void followFirstSync(const cloud_account::CloudAccountState& state);
    void firstSyncFinished(bool announce);
    // False when the wipe did not finish (the dialog says why).
    Task<bool> wipe(bool recoverOnly, bool ask, std::function<void()> openExport = {});
    // The wipe itself and what the app forgets with the notes; throws when it did not finish.
    Task<void> runWipe(bool recoverOnly);
    Task<bool> removeLocalNotesForNewAccount();
    Task<void> resetCloud(bool rekey);
    Task<void> deleteAccount();
    cloud_account::CloudAccountDeletionDependencies deletionDependencies();
    bool lettingGoOfAccount_ = false;
    cloud_account::LegalLinkOpeners openers() const;
    std::unique_ptr<Gtk::Widget> makeCloudAuthScreen(const std::string& location,
                                                     std::function<void()> goBack);
    void onAccountChanged(const cloud_account::CloudAccountState& state);
    void resetAccountScopedState();
    void forgetEditorWorkspace();
    // Tells the card's holder whether the user is signed in with sync on and the first sync done.
    void feedDownloadingCard(const cloud_account::CloudAccountState& state);
    // Follows whether the current database's first sync completed, into the root state and the
    // downloading card (again after the database is replaced).
    void followInitialSync();
    void publishInitialSync(std::optional<bool> done, bool fromWatch);

    AccountWiringInputs in_;
    std::shared_ptr<cloud_account::CloudAccount> account_;
    std::shared_ptr<cloud_sync::DbRecoveryNotifier> recovery_;
    int listener_ = 0;
    MainAppState* root_ = nullptr;
    // The one first-sync sequence of the app (the home screen's).
    std::shared_ptr<home::FirstSyncSetup> firstSync_;
    bool firstSyncRan_ = false;  // the setup's offer started a sync
    bool setupAsked_ = false;    // the trigger rose while a run held the slot
    std::string lastUserId_;
    bool trackUsers_ = false;
    ProviderSubscription syncRuns_;       // a finished run may have completed the first sync
    ProviderSubscription firstSyncHold_;  // "Not now" shows on the icon as waiting for the user
    // One question for the encryption password at a time, a sync's or the first-sync setup's:
    // the one that waited reads the store again once the other has ended.
    std::shared_ptr<AsyncMutex> passwordQuestion_ = std::make_shared<AsyncMutex>();
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    std::unique_ptr<cloud_account::InitialSyncFlag>
        initialSync_;  // last: its listener reaches the rest
};

// What the app's state container forgets once an account has signed out (the sync engine and the
// session are the wiring's): sensitive notes are hidden again, the editor workspace's tabs and
// panes go, and the festive companions' friendship is read again from the emptied preferences,
// so the signed-out account's hearts stay neither on screen nor for the next account.
void forgetSignedOutAccount(ProviderContainer& container);

}  // namespace kestrova::app
