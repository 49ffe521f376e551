// A sync the user asked for (the command palette's "Sync now" and the like): the switch, the
// sign-in and the terms first, then an encryption password that opens the account's cloud data,
// one pass, and its outcome as a short message, a password prompt or the sign-in page.
#include "app/router/app_router.h"
#include "app/ui/account_flow_support.h"
#include "app/ui/account_wiring.h"
#include "core/async/completer.h"
#include "core/async/timer.h"
#include "features/cloud_sync/account/cloud_account.h"
#include "features/cloud_sync/account/manual_sync_key_check.h"
#include "features/cloud_sync/account/widgets/encryption_password_dialog.h"
#include "features/cloud_sync/account/widgets/legal_acceptance_dialog.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "features/cloud_sync/engine/sync_quota_block.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "services/backend/backend_client.h"
#include "services/backend/supabase_startup.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"
#include "services/encryption/sync_salt_coordinator.h"

namespace kestrova::app {

namespace {
constexpr const char* kUnreachable = "Couldn't reach the cloud to check the password. Try again.";
}  // namespace

Task<AccountWiring::PasswordAcceptance> AccountWiring::acceptManualSyncPassword(
    std::string password) {
    std::weak_ptr<char> alive = alive_;
    auto passwords = in_.engine->passwords();
    auto gateway = in_.engine->gateway();
    try {
        services::SyncSaltCoordinator salt(*gateway, *passwords);
        auto agreeing = salt.sync();
        co_await std::move(agreeing);
    } catch (const std::exception&) {
        if (!alive.expired()) {
            in_.toast(kUnreachable, true);
        }
        co_return PasswordAcceptance::failed;
    }
    try {
        auto saving = passwords->savePassword(password);
        co_await std::move(saving);
    } catch (const std::exception& e) {
        if (!alive.expired()) {
            in_.toast(e.what(), true);
        }
        co_return PasswordAcceptance::failed;
    }
    services::Bytes key;
    bool derived = false;
    try {
        auto deriving = passwords->getOrDeriveKey(password);
        key = co_await std::move(deriving);
        derived = true;
    } catch (const std::exception&) {
    }
    if (!derived) {
        auto clearing = passwords->clearPassword();
        co_await std::move(clearing);
        if (!alive.expired()) {
            in_.toast("Unable to derive encryption key. Check your password and try again.", true);
        }
        co_return PasswordAcceptance::failed;
    }
    std::optional<cloud_sync::CloudKeyCheck> check;
    try {
        auto checking = cloud_account::checkKeyAgainstCloud(*gateway, std::move(key));
        check = co_await std::move(checking);
    } catch (const std::exception&) {
    }
    if (!check || *check == cloud_sync::CloudKeyCheck::wrong) {
        auto clearing = passwords->clearPassword();
        co_await std::move(clearing);
        if (!alive.expired()) {
            in_.toast(check ? "Wrong encryption password. Try again." : kUnreachable, true);
        }
        co_return check ? PasswordAcceptance::rejected : PasswordAcceptance::failed;
    }
    if (!alive.expired()) {
        in_.toast("Encryption key derived successfully.", false);
    }
    co_return PasswordAcceptance::accepted;
}

Task<std::optional<std::string>> AccountWiring::promptManualSyncPassword(bool isNew,
                                                                         std::string message) {
    std::weak_ptr<char> alive = alive_;
    for (int attempt = 0; attempt < 3 && !alive.expired(); ++attempt) {
        auto asking = cloud_account::askEncryptionPassword(in_.window(), isNew, message);
        const std::optional<std::string> password = co_await std::move(asking);
        if (!password || alive.expired()) {
            co_return std::nullopt;
        }
        auto accepting = acceptManualSyncPassword(*password);
        const PasswordAcceptance acceptance = co_await std::move(accepting);
        if (acceptance == PasswordAcceptance::accepted) {
            co_return password;
        }
        if (acceptance == PasswordAcceptance::failed) {
            co_return std::nullopt;
        }
        // Refused after a change on another device: the old password typed again. The question
        // keeps asking for the new one in those words (the toast said it was refused), not as on
        // a first device.
        if (message != cloud_sync::kPasswordChangedElsewhereText) {
            message = kWrongPasswordMessage;
        }
    }
    co_return std::nullopt;
}

Task<std::optional<std::string>> AccountWiring::ensureManualSyncPassword() {
    // The first-sync setup may be asking for the password already: the store is read once that
    // question has ended, and this one is the only question while it lasts.
    std::weak_ptr<char> alive = alive_;
    auto question = passwordQuestion_;
    auto waiting = question->lock();
    AsyncMutex::Lock turn = co_await std::move(waiting);
    if (alive.expired()) {
        co_return std::nullopt;
    }
    auto passwords = in_.engine->passwords();
    auto checking = passwords->hasPassword();
    if (!co_await std::move(checking)) {
        // A background pass found the cloud sealed again with another device's new password
        // (and let go of the old one): ask for that one, not as on a first device.
        const auto& issue = in_.container->read(cloud_sync::syncIndicatorProvider).issueMessage;
        if (issue == cloud_sync::kPasswordChangedElsewhereText) {
            auto asking =
                promptManualSyncPassword(false, cloud_sync::kPasswordChangedElsewhereText);
            co_return co_await std::move(asking);
        }
        // The question follows what the cloud holds. A look that failed (the server away, an
        // answer that could not be read) tells nothing: taken for an empty cloud, it asked for a
        // new password, under the rules for one, where the cloud already uses one.
        auto probing = cloudHoldsRows();
        const std::optional<bool> cloudHasData = co_await std::move(probing);
        if (alive.expired()) {
            co_return std::nullopt;
        }
        if (!cloudHasData) {
            in_.toast(kUnreachable, true);
            co_return std::nullopt;
        }
        auto asking = *cloudHasData ? promptManualSyncPassword(false, kEnterPasswordMessage)
                                    : promptManualSyncPassword(true, kSetPasswordMessage);
        co_return co_await std::move(asking);
    }
    bool usable = true;
    try {
        auto deriving = passwords->getOrDeriveKey();
        co_await std::move(deriving);
    } catch (const std::exception&) {
        usable = false;
    }
    if (!usable) {
        auto asking =
            promptManualSyncPassword(false, "Enter your encryption password to continue syncing.");
        co_return co_await std::move(asking);
    }
    auto reading = passwords->getPassword();
    std::optional<std::string> stored = co_await std::move(reading);
    if (!stored || stored->empty()) {
        co_return std::nullopt;
    }
    co_return stored;
}

Task<std::optional<cloud_sync::SyncResult>> AccountWiring::runManualSync(bool showSuccessToast,
                                                                         bool forceFullSync) {
    std::weak_ptr<char> alive = alive_;
    const auto& state = account_->state();
    if (state.cloudSyncEnabled == false) {
        in_.toast("Cloud sync is disabled. Enable it in Settings to sync.", true);
        co_return std::nullopt;
    }
    if (!state.signedIn()) {
        in_.toast("Sign in to sync with the cloud.", true);
        co_return std::nullopt;
    }
    // The terms: wait for their status (a failed load counts as none).
    for (int i = 0; i < 100 && !alive.expired() && account_->state().legal.loading; ++i) {
        co_await delay(std::chrono::milliseconds(100));
    }
    if (alive.expired()) {
        co_return std::nullopt;
    }
    if (!account_->state().legal.status) {
        // A check that failed earlier (the server was away) is asked again now, not at the next
        // periodic refresh minutes later.
        auto reloading = account_->reloadLegalStatus();
        co_await std::move(reloading);
        if (alive.expired()) {
            co_return std::nullopt;
        }
    }
    const auto status = account_->state().legal.status;
    if (!status) {
        in_.toast(
            "Unable to verify the current cloud sync terms right now. Sync stays paused until "
            "that check succeeds.",
            true);
        co_return std::nullopt;
    }
    if (status->requiresAcceptance || !status->acceptedCurrentDocuments) {
        Completer<bool> accepted;
        cloud_account::promptAndAcceptLegalDocuments(
            "manual_sync", in_.window(), account_, *status, openers(), false,
            [accepted](bool ok) mutable { accepted.complete(ok); });
        const bool ok = co_await accepted.future();
        if (alive.expired()) {
            co_return std::nullopt;
        }
        if (!ok) {
            in_.toast(
                "Cloud sync stays disabled until you accept the Terms of Service and "
                "acknowledge the Privacy Policy.",
                true);
            co_return std::nullopt;
        }
    }
    if (!in_.engine->build()) {
        in_.toast("Sign in to sync with the cloud.", true);
        co_return std::nullopt;
    }
    auto ensuring = ensureManualSyncPassword();
    std::optional<std::string> password = co_await std::move(ensuring);
    while (password && !alive.expired()) {
        auto syncing =
            in_.engine->sync(*password, cloud_sync::SyncActivitySource::manual, forceFullSync);
        cloud_sync::SyncResult result = co_await std::move(syncing);
        if (alive.expired()) {
            co_return result;
        }
        if (const auto* success = std::get_if<cloud_sync::SyncSuccess>(&result)) {
            if (in_.replanNotifications) {
                in_.replanNotifications();
            }
            if (showSuccessToast) {
                in_.toast(success->message, false);
            }
            co_return result;
        }
        if (const auto* conflict = std::get_if<cloud_sync::SyncConflict>(&result)) {
            if (in_.replanNotifications) {
                in_.replanNotifications();
            }
            // Kept copies are told in words of their own; other conflicts by their count.
            in_.toast(conflict->message == cloud_sync::conflictCopiesMessage(conflict->conflicts)
                          ? conflict->message
                          : "Sync completed with conflicts (" +
                                std::to_string(conflict->conflicts) + ").",
                      true);
            co_return result;
        }
        const auto& error = std::get<cloud_sync::SyncError>(result);
        if (error.code == cloud_sync::SyncErrorCode::accountMismatch) {
            co_return result;  // the mismatch prompt takes over
        }
        if (error.code == cloud_sync::SyncErrorCode::quotaExceeded ||
            cloud_sync::isQuotaExceededError(error.message, error.message)) {
            in_.toast(
                "Cloud sync is full. Deleting notes or files on this device frees space on "
                "the next sync.",
                true);
            co_return result;
        }
        if (error.code == cloud_sync::SyncErrorCode::storageNotConfigured) {
            in_.toast("Cloud sync failed. Please try again.", true);
            co_return result;
        }
        if (error.message == "WRONG_PASSWORD") {
            // Another device's password change is told as such; the dialog's font has no emoji,
            // so the prompt's text goes without the lock sign.
            const bool changedElsewhere = error.error == cloud_sync::kPasswordChangedElsewhereText;
            in_.toast(changedElsewhere ? cloud_sync::kPasswordChangedElsewhereText
                                       : "Wrong encryption password. Try again.",
                      true);
            auto waiting = passwordQuestion_->lock();
            AsyncMutex::Lock turn = co_await std::move(waiting);
            if (alive.expired()) {
                co_return result;
            }
            auto asking = promptManualSyncPassword(
                false, changedElsewhere ? cloud_sync::kPasswordChangedElsewhereText
                                        : "Re-enter your encryption password to continue syncing.");
            password = co_await std::move(asking);
            if (!password) {
                co_return result;
            }
            continue;
        }
        if (error.message == "ACCOUNT_DELETED") {
            // The pass let the account go, which said so (letGoOfDeletedAccount).
            co_return result;
        }
        if (error.message == "SESSION_EXPIRED") {
            in_.toast("Session expired. Please sign in again.", true);
            if (auto* client = backend::supabaseClientOrNull()) {
                try {
                    auto leaving = client->auth().signOut();
                    co_await std::move(leaving);
                } catch (const std::exception&) {
                }
            }
            if (!alive.expired()) {
                appRouter().goNamed("cloud-auth");
            }
            co_return result;
        }
        in_.toast("Sync failed: " + error.message, true);
        co_return result;
    }
    co_return std::nullopt;
}

}  // namespace kestrova::app
