// The account's long flows: sign-out, local wipe and recovery, cloud reset and re-key and account
// deletion.
#include <glib.h>
#include <glibmm/main.h>

#include "app/root/main_app_state.h"
#include "app/router/app_router.h"
#include "app/ui/account_flow_support.h"
#include "app/ui/account_wiring.h"
#include "core/async/completer.h"
#include "core/async/timer.h"
#include "core/log/debug_log.h"
#include "core/platform/app_directories.h"
#include "core/prefs/preferences_provider.h"
#include "db/app_database.h"
#include "features/cloud_sync/account/cloud_account_deletion_service.h"
#include "features/cloud_sync/account/logout_service.h"
#include "features/cloud_sync/account/sensitive_pin_reset.h"
#include "features/cloud_sync/account/sync_progress_texts.h"
#include "features/cloud_sync/account/sync_state_rules.h"
#include "features/cloud_sync/account/widgets/account_dialogs.h"
#include "features/cloud_sync/account/widgets/encryption_password_dialog.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/cloud_sync/engine/cloud_data_reset_service.h"
#include "features/cloud_sync/engine/local_data_owner.h"
#include "features/cloud_sync/engine/local_database_wipe.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "features/cloud_sync/engine/sync_outbox_service.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/festive/festive_providers.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/home_screen/services/editor_workspace_notifier.h"
#include "features/sensitive/providers/sensitive_pin_providers.h"
#include "features/sensitive/widgets/sensitive_prompts.h"
#include "features/settings_screen/data_hub/logic/hub_texts.h"
#include "features/settings_screen/data_hub/ui/clear_local_dialog.h"
#include "notes/sensitive/sensitive_providers.h"
#include "services/backend/backend_client.h"
#include "services/backend/supabase_startup.h"
#include "services/encryption/encryption_password_service.h"

namespace kestrova::app {
namespace {

// The slot is taken by value and the controller and options are locals, so all three live in the
// coroutine's frame until the reopen has finished. The fresh database is handed back to the wipe,
// which gets it through reopenFresh in runWipe().
Task<std::shared_ptr<db::AppDatabase>> reopenAside(db::DatabaseSlot slot) {
    db::DatabaseRecoveryController controller(slot);
    db::DatabaseReopenOptions options;
    // The damaged or old file is kept aside, never deleted outright.
    options.moveLocalStorageAside = true;
    auto reopening = controller.reopen(options);
    co_return co_await std::move(reopening);
}

// Sign-out and Clear Local Data remove the files outright (with the copies earlier recoveries
// moved aside): nothing of the removed notes may stay behind.
Task<std::shared_ptr<db::AppDatabase>> reopenDeleting(db::DatabaseSlot slot) {
    // The same path as reopenAside() but for one option. runWipe() picks between the two by
    // recoverOnly, while the sign-out comes here through replaceDeleting().
    db::DatabaseRecoveryController controller(slot);
    db::DatabaseReopenOptions options;
    options.deleteLocalStorage = true;
    auto reopening = controller.reopen(options);
    co_return co_await std::move(reopening);
}

// Sign-out wants the files replaced and has no use for the new database, so this waits for the
// reopen and drops the pointer it returns. A failure of the reopen still reaches the caller.
Task<void> replaceDeleting(db::DatabaseSlot slot) {
    auto reopening = reopenDeleting(std::move(slot));
    co_await std::move(reopening);
}

}  // namespace

Task<std::optional<cloud_account::SyncMetadataSummary>> readSyncMetadataSummary(
    db::AppDatabase& database) {
    // The columns are read by position below: 0 and 1 as text, 2 and 3 only for being set. A
    // change to this list has to be carried over to those indexes. LIMIT 1 makes the first row the
    // whole answer.
    auto reading = database.customSelect(
        "SELECT last_sync_status, last_sync_error, last_sync_at, last_upload_at FROM "
        "sync_metadata LIMIT 1");
    const auto rows = co_await std::move(reading);
    if (rows.empty()) {
        co_return std::nullopt;
    }
    // Gives none for NULL and also for a value of another type, so an unexpected column type is
    // treated as absent and does not throw.
    auto text = [&](std::size_t i) -> std::optional<std::string> {
        const auto* v = std::get_if<std::string>(&rows.front().value(i));
        return v != nullptr ? std::optional(*v) : std::nullopt;
    };
    // The two times are reduced to whether they are set; their values are not looked at. A row of
    // "x", NULL, 5, NULL becomes "x", none, true, false.
    co_return cloud_account::SyncMetadataSummary{
        text(0), text(1), !std::holds_alternative<std::nullptr_t>(rows.front().value(2)),
        !std::holds_alternative<std::nullptr_t>(rows.front().value(3))};
}

// Gives three answers, and callers have to keep them apart: true or false when the query was
// answered, none when there is no client or the query failed. The retry loop in wipe() uses only
// that last difference, as a test of whether the server can be reached. One row settles the
// question, hence limit(1).
Task<std::optional<bool>> cloudHoldsRows() {
    backend::BackendClient* client = backend::supabaseClientOrNull();
    if (client == nullptr) {
        co_return std::nullopt;
    }
    try {
        auto query = client->from("sync_rows").select("row_id").limit(1).execute();
        const backend::Json rows = co_await std::move(query);
        co_return rows.is_array() && !rows.empty();
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// The session change is announced last, after the engine is reset and the vault, the workspace and
// the festive state have been told, so that whatever reacts to it does not run ahead of those
// resets.
void AccountWiring::resetAccountScopedState() {
    in_.engine->reset();
    forgetSignedOutAccount(*in_.container);
    // The user change that follows drops the recommendations and the recaps
    // (onAccountChanged); the AI consent follows its own watch of the account.
    account_->sessionChanged();
}

namespace {

// The notifier can be null, in which case there is no workspace to forget. This is a free function
// because it is reached both with only a container, from forgetSignedOutAccount(), and from the
// wiring's own wipe.
void forgetWorkspaceOf(ProviderContainer& container) {
    // The open tabs and panes name notes of the data that just went.
    if (const auto workspace = container.read(notes::editorWorkspaceProvider)) {
        workspace->forgetWorkspace();
    }
}

}  // namespace

// Needs only the container, so it can be called without an AccountWiring. It runs without waiting:
// when it returns, all three calls have been made.
void forgetSignedOutAccount(ProviderContainer& container) {
    container.notifier(sensitive::sensitiveVaultProvider)->hide();
    forgetWorkspaceOf(container);
    container.notifier(festive::festiveAccountChangedProvider)->raise();
}

// The part of the sign-out's forgetting that runWipe() needs as well. The festive account change
// is not raised on this path, because a wipe removes the notes and leaves the account signed in.
void AccountWiring::forgetEditorWorkspace() {
    forgetWorkspaceOf(*in_.container);
}

namespace {

// The answer of `task`, or none when it fails or takes longer than `limit` (the work itself goes
// on and its late answer is dropped).
template <typename T>
Task<std::optional<T>> answerWithin(Task<T> task, std::chrono::milliseconds limit) {
    // Two spawned coroutines race to fill this one completer, and the caller waits for whichever
    // comes first. Each tests isCompleted() directly before completing, with no wait in between,
    // so the later one finds the answer given and leaves it alone.
    Completer<std::optional<T>> answer;
    // The lambda captures nothing and gets all it needs as arguments. A coroutine copies its
    // parameters into its frame, but captures stay in the closure, which is a temporary here and
    // is gone before the work ends.
    spawn(
        [](Task<T> work, Completer<std::optional<T>> out) -> Task<void> {
            // Stays empty when the work throws, so a failure answers none at once and does not use
            // up the rest of the limit.
            std::optional<T> value;
            try {
                value = co_await std::move(work);
            } catch (const std::exception&) {
            }
            if (!out.isCompleted()) {
                out.complete(std::move(value));
            }
        }(std::move(task), answer),
        "sign-out summary part");
    spawn(
        [](Completer<std::optional<T>> out, std::chrono::milliseconds wait) -> Task<void> {
            // This wait is not cancelled by an early answer. After a reply in 50 ms with a limit
            // of 2000 ms it still runs to its end, finds the completer filled and does nothing.
            co_await delay(wait);
            if (!out.isCompleted()) {
                out.complete(std::nullopt);
            }
        }(answer, limit),
        "sign-out summary limit");
    co_return co_await answer.future();
}

// Takes shared ownership, not a reference: when the limit passes, answerWithin() returns while
// this read is still running, and the frame has to keep the database alive until it ends.
Task<std::optional<bool>> initialSyncCompletedOf(std::shared_ptr<db::AppDatabase> database) {
    auto reading = readSyncMetadataSummary(*database);
    const auto row = co_await std::move(reading);
    co_return cloud_account::hasCompletedInitialSync(row);
}

// The limit holds for each part, not for the whole. readUnsyncedSummary() asks two parts one after
// the other, so it can take about 4 s, and askSignOut() adds a third for the owner, about 6 s
// before its dialog appears.
constexpr std::chrono::milliseconds kSummaryPartLimit{2000};

}  // namespace

// Reads what the sign-out and the clearing dialogs say would be lost. A part that fails or runs
// late leaves its field unknown or at its initial value, so a slow or damaged database delays the
// question but does not prevent it.
Task<cloud_account::SignOutSummary> AccountWiring::readUnsyncedSummary() {
    cloud_account::SignOutSummary summary;
    auto database = in_.slot.read();
    {
        auto reading = answerWithin(initialSyncCompletedOf(database), kSummaryPartLimit);
        // There are two layers of optional here: the outer one is empty when the read failed or
        // ran late, the inner one when the rules give no answer. value_or folds both into none.
        summary.hasCompletedInitialSync = (co_await std::move(reading)).value_or(std::nullopt);
    }
    {
        auto counting =
            answerWithin(cloud_account::countUnsyncedChanges(*database), kSummaryPartLimit);
        if (const auto counted = co_await std::move(counting)) {
            summary.pendingChanges = *counted;
        }
    }
    co_return summary;
}

Task<std::optional<cloud_sync::SignOutChoice>> AccountWiring::askSignOut() {
    // The wiring can be destroyed while a coroutine waits. This weak pointer expires with it, so
    // it is tested after a wait and before `this` or a member is touched again. The other flows in
    // this class follow the same rule, and a new co_await in them needs the same test after it.
    std::weak_ptr<char> alive = alive_;
    auto reading = readUnsyncedSummary();
    cloud_account::SignOutSummary summary = co_await std::move(reading);
    if (alive.expired()) {
        co_return std::nullopt;
    }
    // The owner the check would see, recorded or named by the notes themselves.
    const auto& user = account_->state().user;
    if (user) {
        auto database = in_.slot.read();
        auto prefs = in_.container->read(preferencesStoreProvider);
        auto guard = std::make_shared<cloud_sync::LocalDataOwnerGuard>(
            std::make_shared<cloud_sync::LocalDataOwnerService>([prefs] { return prefs.get(); }),
            database, nullptr, [] { return std::optional<std::string>(); });
        auto peeking = answerWithin(guard->peekMismatch(user->id), kSummaryPartLimit);
        const auto mismatch = co_await std::move(peeking);
        if (alive.expired()) {
            co_return std::nullopt;
        }
        // The outer value is empty when the peek failed or ran late, the inner one when the owner
        // matches. In both cases otherOwner stays unset and the sign-out question is asked without
        // it.
        if (mismatch && *mismatch) {
            summary.otherOwner = (*mismatch)->owner;
        }
    }
    auto asking = cloud_account::askSignOutChoice(in_.window(), summary);
    co_return co_await std::move(asking);
}

Task<void> AccountWiring::runLogout() {
    cloud_account::LogoutDependencies deps;
    // A copy of the slot, so that the closures given to the service hold what they need themselves
    // and do not refer back to the wiring.
    db::DatabaseSlot slot = in_.slot;
    deps.database = slot.read;
    deps.backend = account_->backendPtr();
    deps.passwords = in_.engine->passwords();
    deps.secrets = in_.secrets;
    auto prefs = in_.container->read(preferencesStoreProvider);
    deps.preferences = [prefs] { return prefs.get(); };
    deps.applicationSupport = applicationSupportDirectory();
    const std::filesystem::path tmp = g_get_tmp_dir();
    deps.exportFolders = {tmp, tmp / "share_plus"};
    deps.replaceDatabaseFiles = [slot]() { return replaceDeleting(slot); };
    // The watcher stops before the service runs, since the sign-out replaces the database files
    // underneath it. runWipe() keeps the same order.
    in_.engine->stopWatcher(true);
    cloud_account::LogoutService service(std::move(deps));
    auto running = service.signOut();
    co_await std::move(running);
}

// Starts the wipe for a request made by the user and returns at once. It passes ask = true, so the
// wipe may put a question first, whereas removeLocalNotesForNewAccount() runs the same wipe with
// ask = false.
void AccountWiring::clearLocalData(bool recoverOnly, std::function<void()> openExport) {
    auto run = [](AccountWiring* self, bool recover, std::function<void()> exportFirst,
                  std::weak_ptr<char> alive) -> Task<void> {
        auto wiping = self->wipe(recover, true, std::move(exportFirst));
        co_await std::move(wiping);
        (void)alive;
    };
    spawn(run(this, recoverOnly, std::move(openExport), alive_), "local wipe");
}

void AccountWiring::showMismatchDialog(
    Gtk::Window& window, const AccountMismatch& mismatch,
    std::function<void(std::optional<AccountMismatchChoice>)> done) {
    // The mismatch and the callback are taken by value because the dialog is answered long after
    // showMismatchDialog() has returned, when the caller's reference may no longer be valid.
    auto run = [](Gtk::Window* parent, AccountMismatch m,
                  std::function<void(std::optional<AccountMismatchChoice>)> finish) -> Task<void> {
        auto asking =
            cloud_account::askAccountMismatchChoice(parent, m.ownerEmail, m.signedInEmail);
        const auto choice = co_await std::move(asking);
        if (!choice) {
            finish(std::nullopt);
        } else {
            // Translates between two enums that share a name, one of cloud_sync and one of this
            // namespace. Whatever is not signInToOwner becomes exportThenRemove, so a choice added
            // to the cloud_sync enum needs its own case here. A dialog closed without a choice has
            // already been passed on as none.
            finish(*choice == cloud_sync::AccountMismatchChoice::signInToOwner
                       ? AccountMismatchChoice::signInToOwner
                       : AccountMismatchChoice::exportThenRemove);
        }
    };
    spawn(run(&window, mismatch, std::move(done)), "account mismatch");
}

void AccountWiring::showRemoveNotesDialog(Gtk::Window& window, const AccountMismatch& mismatch,
                                          std::function<void(bool)> done) {
    auto run = [](Gtk::Window* parent, AccountMismatch m,
                  std::function<void(bool)> finish) -> Task<void> {
        auto asking = cloud_account::confirmRemoveLocalNotes(parent, m.ownerEmail, m.signedInEmail);
        finish(co_await std::move(asking));
    };
    spawn(run(&window, mismatch, std::move(done)), "remove local notes");
}

// Empties the device for another account. The wipe comes first and decides the result: if it
// fails, the password, the PIN and the owner record stay as they were. After it, a clean-up step
// that throws is passed over and the result is still true.
Task<bool> AccountWiring::removeLocalNotesForNewAccount() {
    std::weak_ptr<char> alive = alive_;
    auto wiping = wipe(false, false);
    // Both tests are needed, in this order: wipe() also returns true when the wiring went away
    // after the files were replaced, and the members used below would then be gone.
    if (!co_await std::move(wiping) || alive.expired()) {
        co_return false;
    }
    // Each clean-up step on its own: one failing does not keep the others from running.
    try {
        auto clearing = in_.engine->passwords()->clearPassword();
        co_await std::move(clearing);
    } catch (const std::exception&) {
    }
    if (alive.expired()) {
        co_return false;
    }
    if (in_.secrets) {
        try {
            auto clearing = cloud_account::clearSensitivePin(in_.secrets);
            co_await std::move(clearing);
        } catch (const std::exception&) {
        }
    }
    if (alive.expired()) {
        co_return false;
    }
    try {
        in_.container->notifier(sensitive::sensitiveVaultProvider)->hide();
        // The PIN went with the other account's notes: screens read its state again.
        in_.container->invalidate(sensitive::sensitivePinSetProvider);
    } catch (const std::exception&) {
    }
    auto prefs = in_.container->read(preferencesStoreProvider);
    // The owner record goes only after the notes it describes. Dropped earlier, a failed wipe
    // would leave the old notes on the device with no recorded owner.
    cloud_sync::LocalDataOwnerService([prefs] { return prefs.get(); }).forgetOwner();
    in_.mismatches->clear();
    co_return true;
}

// Returns true once the local data has been replaced, even if the wiring is gone by then. It
// returns false when the user declines or chooses the export, when the wiring goes away before the
// work starts, and when the wipe fails. It does not wait for the download that follows, which runs
// on its own.
Task<bool> AccountWiring::wipe(bool recoverOnly, bool ask, std::function<void()> openExport) {
    std::weak_ptr<char> alive = alive_;
    Gtk::Window* window = in_.window();
    if (ask && !recoverOnly) {
        // Clearing says what it would lose that the cloud does not hold, counted as the
        // sign-out counts it, and offers the export instead.
        auto reading = readUnsyncedSummary();
        const cloud_account::SignOutSummary unsynced = co_await std::move(reading);
        if (alive.expired()) {
            co_return false;
        }
        settings_data::ClearLocalDataSummary summary{account_->state().signedIn(),
                                                     unsynced.hasCompletedInitialSync,
                                                     unsynced.pendingChanges};
        auto asking = settings_data::askClearLocalDataChoice(window, summary);
        const auto choice = co_await std::move(asking);
        if (alive.expired() || !choice) {
            co_return false;
        }
        if (*choice == settings_data::ClearLocalDataChoice::exportFirst) {
            // Choosing the export ends this run with nothing removed. Clearing has to be started
            // again afterwards.
            if (openExport) {
                openExport();
            }
            co_return false;
        }
    }
    // A recovery starts at once when the cloud holds a copy to download again; with sync off the
    // notes on this device would be gone, so it asks first.
    if (ask && recoverOnly && !account_->state().cloudSyncAllowed()) {
        auto confirming = cloud_account::confirmAction(window, "Recover database?",
                                                       settings_data::recoverDatabaseConfirmation(),
                                                       "Recover Database");
        if (!co_await std::move(confirming) || alive.expired()) {
            co_return false;
        }
    }
    // recovery_ is the shared progress: the wipe service reports into it and the dialog shows it.
    // It is reset before the dialog is built, so the outcome of an earlier run does not appear.
    recovery_->reset();
    auto dialog = std::make_shared<cloud_account::DbRecoveryProgressDialog>(
        window, recoverOnly ? "Recovering local data" : "Clearing local data", recovery_);
    // The handler holds the dialog and the dialog holds the handler, which keeps the dialog open
    // after wipe() has returned. Closing it breaks that circle by resetting the captured pointer,
    // and only a mutable lambda can do so.
    dialog->setOnClosed([dialog](bool goHome) mutable {
        if (goHome) {
            appRouter().go("/");
        }
        // Released after the handler returns: the dialog is still running it.
        Glib::signal_idle().connect_once([dialog] {});
        dialog.reset();
    });
    dialog->show();
    try {
        auto wiping = runWipe(recoverOnly);
        co_await std::move(wiping);
    } catch (const std::exception&) {
        co_return false;  // the dialog shows the failure
    }
    if (alive.expired()) {
        co_return true;
    }
    if (account_->state().signedIn()) {
        recovery_->succeed(recoverOnly ? "Recovery complete" : "Local data cleared",
                           "Your cloud data is downloading in the background.");
        // The fresh database has no completed sync, so automatic sync waits: the download of
        // the cloud copy starts here, without waiting for the card's button.
        spawn(
            [](AccountWiring* self, std::weak_ptr<char> alive) -> Task<void> {
                // Tested before the first use of `self`, because a spawned coroutine need not have
                // started by the time the wiring goes away.
                if (alive.expired()) {
                    co_return;
                }
                auto downloading = self->runManualSync(false, false);
                std::optional<cloud_sync::SyncResult> result = co_await std::move(downloading);
                // The server out of reach: the empty device would wait for a button. Ask the
                // server every 15 s and download again once it answers. Out of reach includes a
                // download that could not start because the terms' status could not be loaded
                // (the pass never ran, so there is no failed result to go by).
                const auto serverAway = [self](const std::optional<cloud_sync::SyncResult>& r) {
                    // No result at all counts as out of reach only while the terms' status is
                    // missing. With the status loaded, the pass was not run for some other reason,
                    // and repeating it would not help.
                    if (!r) {
                        return !self->account_->state().legal.status.has_value();
                    }
                    const auto* error = std::get_if<cloud_sync::SyncError>(&*r);
                    // Only the general syncFailed code is worth another try. Success and every
                    // other error code end the loop.
                    return error != nullptr && error->code == cloud_sync::SyncErrorCode::syncFailed;
                };
                while (!alive.expired() && self->account_->state().signedIn() &&
                       serverAway(result)) {
                    co_await delay(std::chrono::seconds(15));
                    if (alive.expired() || !self->account_->state().signedIn()) {
                        co_return;
                    }
                    auto asking = cloudHoldsRows();
                    // Any answer will do, even false for an empty cloud copy, since only
                    // reachability matters here. After a syncFailed at 0 s and no answer at 15 s,
                    // an answer at 30 s starts the second download; if that one fails the same
                    // way, the waiting begins again.
                    if (!(co_await std::move(asking)).has_value()) {
                        continue;
                    }
                    auto again = self->runManualSync(false, false);
                    result = co_await std::move(again);
                }
            }(this, alive),
            "download after local wipe");
    } else {
        recovery_->succeed(recoverOnly ? "Recovery complete" : "Local data cleared");
    }
    co_return true;
}

// Does the replacing without asking or reporting to the user. A failure is thrown on to wipe(),
// and in that case the resets at the end do not run.
Task<void> AccountWiring::runWipe(bool recoverOnly) {
    std::weak_ptr<char> alive = alive_;
    cloud_sync::LocalDatabaseWipeDependencies deps;
    deps.recovery = recovery_;
    deps.applicationSupport = applicationSupportDirectory();
    // A recovery keeps the damaged file aside for rescue; clearing deletes.
    deps.reopenFresh = [slot = in_.slot, recoverOnly]() {
        return recoverOnly ? reopenAside(slot) : reopenDeleting(slot);
    };
    const std::filesystem::path tmp = g_get_tmp_dir();
    deps.removeExportLeftovers = [tmp] {
        cloud_account::deleteExportLeftovers({tmp, tmp / "share_plus"});
    };
    // Goes with the choice above: a recovery is meant to rescue notes, so unsaved copies survive
    // it, while clearing leaves none.
    deps.removeUnsavedNoteCopies = !recoverOnly;
    in_.engine->stopWatcher(true);
    {
        // The block ends the service, together with the dependencies moved into it, before the
        // engine is reset.
        cloud_sync::LocalDatabaseWipeService service(std::move(deps));
        auto wiping = service.wipe();
        co_await std::move(wiping);
    }
    if (alive.expired()) {
        co_return;
    }
    in_.engine->reset();
    in_.container->notifier(sensitive::sensitiveVaultProvider)->hide();
    forgetEditorWorkspace();
}

void AccountWiring::clearCloudData() {
    spawn(resetCloud(false), "cloud reset");
}

void AccountWiring::changeEncryptionPassword() {
    spawn(resetCloud(true), "cloud re-key");
}

// Clears the cloud copy or encrypts it under a new password, then uploads from this device. All
// questions and checks come before the service is asked to change anything, so leaving at one of
// them keeps the old password in force.
Task<void> AccountWiring::resetCloud(bool rekey) {
    std::weak_ptr<char> alive = alive_;
    Gtk::Window* window = in_.window();
    auto confirming = cloud_account::confirmAction(
        window, rekey ? "Change encryption password?" : "Clear cloud data?",
        rekey ? settings_data::changePasswordConfirmation()
              : settings_data::clearCloudDataConfirmation(),
        rekey ? "Change Password" : "Clear Cloud Data");
    // The order of the three tests matters: the wiring is checked after the wait and before in_ is
    // used, and the engine is built only once the user has agreed. The engine's parts handed to
    // the service further down rely on that build.
    if (!co_await std::move(confirming) || alive.expired() || !in_.engine->build()) {
        co_return;
    }
    // The encryption password resets a forgotten PIN: changing it needs the PIN first.
    if (rekey && window != nullptr) {
        auto checking =
            sensitive::confirmSensitivePinIfSet(*in_.container, *window,
                                                "Your encryption password resets a forgotten PIN, "
                                                "so changing it needs your PIN first.");
        if (!co_await std::move(checking) || alive.expired()) {
            co_return;
        }
    }
    auto reading = in_.engine->passwords()->getPassword();
    std::optional<std::string> current = co_await std::move(reading);
    // The prompt appears only when no password is stored on this device. Closing it gives none,
    // which ends the flow below.
    if (!current && !alive.expired()) {
        auto asking = cloud_account::askEncryptionPassword(window, false, kEnterPasswordMessage);
        current = co_await std::move(asking);
    }
    if (!current || alive.expired()) {
        co_return;
    }
    cloud_sync::CloudDataResetDependencies deps;
    deps.database = in_.engine->database();
    deps.gateway = in_.engine->gateway();
    deps.orchestrator = in_.engine->orchestrator();
    deps.outbox = in_.engine->outbox();
    deps.passwords = in_.engine->passwords();
    auto prefs = in_.container->read(preferencesStoreProvider);
    deps.preferences = [prefs] { return prefs.get(); };
    cloud_sync::CloudDataResetService service(std::move(deps));
    std::optional<std::string> next;
    if (rekey) {
        // Everything of this account reaches the device before its copy is encrypted again.
        auto syncing = in_.engine->sync(*current, cloud_sync::SyncActivitySource::manual, false);
        const cloud_sync::SyncResult synced = co_await std::move(syncing);
        if (alive.expired()) {
            co_return;
        }
        // Only a full success lets the re-key go on. The upload at the end is made from this
        // device, so a pass that stopped halfway could leave out rows that exist only in the
        // cloud.
        if (!std::holds_alternative<cloud_sync::SyncSuccess>(synced)) {
            in_.toast(
                "Couldn't sync before changing the password. Check your connection and try "
                "again.",
                true);
            co_return;
        }
        auto counting = service.countCloudOnlyFiles();
        const std::int64_t cloudOnly = co_await std::move(counting);
        if (alive.expired()) {
            co_return;
        }
        // Counted after the sync, so the number reflects what the device holds now. A single file
        // is enough to stop, because this device could not upload it again.
        if (cloudOnly > 0) {
            in_.toast(cloud_account::cloudOnlyFilesMessage(cloudOnly), true);
            co_return;
        }
        auto asking = cloud_account::askEncryptionPassword(
            window, true,
            "Choose your new encryption password. Your other devices will ask for it the next "
            "time they sync.");
        // The new password is asked for last, so nobody has to invent one for a change that the
        // checks above would refuse.
        next = co_await std::move(asking);
        if (!next || alive.expired()) {
            co_return;
        }
    }
    // Set only when the service call has returned. It carries the outcome out of the try block, so
    // the wiring is tested once, before either message is shown.
    bool done = false;
    try {
        if (rekey) {
            auto running = service.rekey(*current, *next);
            co_await std::move(running);
        } else {
            auto running = service.clearCloudData(*current);
            co_await std::move(running);
        }
        done = true;
    } catch (const std::exception&) {
        if (!rekey) {
            debugLog("Failed to clear cloud data: ", "CLOUD_CLEAR", std::current_exception());
        }
    }
    if (alive.expired()) {
        co_return;
    }
    if (!done) {
        in_.toast(rekey ? "Couldn't change the password. Check your connection and try again."
                        : "Couldn't clear cloud data. Check your connection and try again.",
                  true);
        co_return;
    }
    in_.toast(rekey ? "Encryption password changed. Uploading your notes again\u2026"
                    : "Cloud data cleared. Uploading your notes\u2026",
              false);
    // Uses the password now in force: the new one after a re-key, where `next` is known to be set,
    // and otherwise the unchanged one. The message is already on screen and the result of this
    // pass is not looked at here.
    auto uploading =
        in_.engine->sync(rekey ? *next : *current, cloud_sync::SyncActivitySource::manual, true);
    co_await std::move(uploading);
}

// Shared by both ways an account ends, deleted here or found deleted elsewhere. The service gets
// the slot's read function, so it asks for the database when it needs it, and its own copy of the
// engine pointer for stopping the watcher.
cloud_account::CloudAccountDeletionDependencies AccountWiring::deletionDependencies() {
    cloud_account::CloudAccountDeletionDependencies deps;
    deps.database = in_.slot.read;
    deps.account = account_;
    deps.passwords = in_.engine->passwords();
    auto prefs = in_.container->read(preferencesStoreProvider);
    deps.owners =
        std::make_shared<cloud_sync::LocalDataOwnerService>([prefs] { return prefs.get(); });
    auto engine = in_.engine;
    deps.stopWatcher = [engine] { engine->stopWatcher(true); };
    return deps;
}

Task<void> AccountWiring::letGoOfDeletedAccount() {
    // A pass, a probe and the watcher may each find it: the first lets go, the others wait for
    // nothing.
    if (lettingGoOfAccount_ || !account_->state().sessionUser) {
        co_return;
    }
    // Raised before the first wait, so a second finder that arrives while this one is waiting
    // returns at the test above.
    lettingGoOfAccount_ = true;
    std::weak_ptr<char> alive = alive_;
    debugLog("The signed-in account was deleted elsewhere: its sync state is let go of here");
    cloud_account::CloudAccountDeletionService service(deletionDependencies());
    // The clean-up result is kept in a flag because C++ allows no co_await inside a catch handler,
    // and the fallback sign-out has to wait.
    bool cleaned = false;
    try {
        auto cleaning = service.cleanUpLocalAccountData();
        co_await std::move(cleaning);
        cleaned = true;
    } catch (const std::exception& error) {
        debugLog(std::string("Local clean-up after a deletion elsewhere: ") + error.what());
    }
    // The session is tested again because the clean-up may have ended it before it failed. A
    // second sign-out is then unnecessary.
    if (!cleaned && !alive.expired() && account_->state().sessionUser) {
        // What did not go is refused at its next use: the session goes in any case.
        try {
            auto leaving = account_->backend().signOut();
            co_await std::move(leaving);
        } catch (const std::exception&) {
        }
        if (!alive.expired()) {
            account_->sessionChanged();
        }
    }
    if (alive.expired()) {
        co_return;
    }
    // Lowered only after the wiring is known to exist, as the flag is one of its members.
    lettingGoOfAccount_ = false;
    account_->lowerSyncSetupTrigger();
    in_.engine->reset();
    // The sign-out reset the cloud icon: it says what happened until the user signs in again.
    in_.container->notifier(cloud_sync::syncIndicatorProvider)
        ->requireReauth(cloud_sync::kAccountDeletedText);
    in_.toast(cloud_sync::kAccountDeletedText, false);
}

void AccountWiring::deleteCloudAccount() {
    spawn(deleteAccount(), "account deletion");
}

Task<void> AccountWiring::deleteAccount() {
    std::weak_ptr<char> alive = alive_;
    auto confirming = cloud_account::confirmCloudAccountDeletion(in_.window());
    if (!co_await std::move(confirming) || alive.expired()) {
        co_return;
    }
    cloud_account::CloudAccountDeletionService service(deletionDependencies());
    // The server ends the account's realtime channel as it deletes it: the check that follows
    // finds the account gone, and must not let go of it a second time beside this clean-up.
    lettingGoOfAccount_ = true;
    // Lowers the flag on every way out, including a return from inside the try block and an
    // exception. It points into the wiring, so the weak pointer is tested before the write. It is
    // set up after the confirmation, so a declined dialog leaves the flag untouched.
    struct Done {
        std::weak_ptr<char> alive;
        bool* flag;
        ~Done() {
            if (!alive.expired()) {
                *flag = false;
            }
        }
    } done{alive, &lettingGoOfAccount_};
    try {
        auto deleting = service.deleteCloudAccount();
        co_await std::move(deleting);
        // The account is already deleted at this point; only the steps that need the wiring are
        // skipped.
        if (alive.expired()) {
            co_return;
        }
        account_->lowerSyncSetupTrigger();
        in_.engine->reset();
        in_.toast("Cloud account and synced cloud data deleted. Local data on this device remains.",
                  false);
        appRouter().goNamed("data-management");
    } catch (const cloud_account::CloudAccountDeletionException& error) {
        if (!alive.expired()) {
            // The text of this exception is shown to the user as it stands, so its messages have
            // to be written for users. Other failures get the general sentence below.
            in_.toast(error.what(), true);
        }
    } catch (const std::exception&) {
        if (!alive.expired()) {
            in_.toast("Couldn't delete your cloud account. Please try again.", true);
        }
    }
}

}  // namespace kestrova::app
