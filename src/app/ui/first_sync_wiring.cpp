// The first-sync setup of a signed-in user runs the home screen's sequence (terms, encryption
// password, the "Sync your data?" offer); this fills its ports from the account, the sync engine,
// the settings row and the root prompt slot.
#include <glibmm/main.h>

#include "app/root/main_app_state.h"
#include "app/router/app_router.h"
#include "app/ui/account_flow_support.h"
#include "app/ui/account_wiring.h"
#include "core/async/completer.h"
#include "core/async/timer.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/tables/user_settings.h"
#include "features/cloud_sync/account/manual_sync_key_check.h"
#include "features/cloud_sync/account/widgets/encryption_password_dialog.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/cloud_sync/services/device_identity_service.h"
#include "features/home_screen/widgets/sync_now_dialog.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"
#include "services/encryption/sync_salt_coordinator.h"
#include "utils/legal_urls.h"

namespace kestrova::app {
namespace {

Task<std::optional<bool>> legalRequiresAcceptance(
    std::shared_ptr<cloud_account::CloudAccount> account) {
    auto reloading = account->reloadLegalStatus();
    co_await std::move(reloading);
    const auto& state = account->state();
    if (!state.signedIn() || state.legal.failed || !state.legal.status) {
        co_return std::nullopt;
    }
    co_return state.legalGate() == cloud_sync::CloudSyncLegalGate::acceptanceRequired;
}

Task<bool> hasStoredPassword(std::shared_ptr<cloud_sync::AppSyncEngine> engine) {
    if (!engine->build()) {
        throw std::runtime_error("cloud sync is not available");
    }
    auto checking = engine->hasPassword();
    co_return co_await std::move(checking);
}

Task<bool> cloudHasSyncedData() {
    auto probing = cloudHoldsRows();
    const std::optional<bool> rows = co_await std::move(probing);
    if (!rows) {
        throw std::runtime_error("the cloud could not be asked");
    }
    co_return *rows;
}

// Whether a key from `password` opens what the cloud already holds, or why that could not be
// found out (the server out of reach, an answer that could not be read).
struct CloudPasswordCheck {
    std::optional<bool> opens;
    std::string failure;  // in words, when `opens` is none
};

Task<CloudPasswordCheck> passwordOpensCloud(std::shared_ptr<cloud_sync::AppSyncEngine> engine,
                                            std::string password) {
    try {
        auto passwords = engine->passwords();
        auto gateway = engine->gateway();
        services::SyncSaltCoordinator salt(*gateway, *passwords);
        auto agreeing = salt.sync();
        co_await std::move(agreeing);
        auto deriving = passwords->getOrDeriveKey(password);
        services::Bytes key = co_await std::move(deriving);
        auto checking = cloud_account::checkKeyAgainstCloud(*gateway, std::move(key));
        const cloud_sync::CloudKeyCheck found = co_await std::move(checking);
        // Built outside the co_return: g++ 12 mishandles a braced temporary there, and the
        // string's storage was freed as if it were the frame's.
        CloudPasswordCheck result;
        result.opens = found != cloud_sync::CloudKeyCheck::wrong;
        co_return result;
    } catch (const std::exception&) {
        CloudPasswordCheck result;
        result.failure = cloud_sync::syncFailureText(std::current_exception());
        co_return result;
    }
}

// A key from `password` that also opens what the cloud already holds (a wrong password for an
// existing account gives none, so it is not kept).
Task<bool> deriveCheckedKey(std::shared_ptr<cloud_sync::AppSyncEngine> engine,
                            std::string password) {
    auto checking = passwordOpensCloud(std::move(engine), std::move(password));
    const CloudPasswordCheck check = co_await std::move(checking);
    co_return check.opens.value_or(false);
}

// The sign-in's question for the encryption password: one that does not open an existing cloud
// copy is asked for again (three times at most) instead of ending the setup. A check that could
// not be made (the server out of reach, its answer unreadable) asks again with the password
// still typed and the trouble in words, so nothing typed is lost to a bad connection.
Task<std::optional<std::string>> askCheckedPassword(
    std::function<Gtk::Window*()> window, std::shared_ptr<cloud_sync::AppSyncEngine> engine,
    std::function<void(std::string, bool)> toast, std::weak_ptr<char> alive, bool create,
    std::string message) {
    std::optional<cloud_account::TypedPassword> typed;
    for (int attempt = 0; attempt < 3 && !alive.expired(); ++attempt) {
        auto asking = cloud_account::askEncryptionPassword(window(), create, message, typed);
        std::optional<std::string> password = co_await std::move(asking);
        typed.reset();
        if (!password || alive.expired()) {
            co_return password;
        }
        auto checking = passwordOpensCloud(engine, *password);
        const CloudPasswordCheck check = co_await std::move(checking);
        if (alive.expired()) {
            co_return std::nullopt;
        }
        if (!check.opens) {
            toast(check.failure, true);
            typed = cloud_account::TypedPassword{*password, check.failure};
            continue;
        }
        if (*check.opens) {
            co_return password;
        }
        toast("Wrong encryption password. Try again.", true);
        if (message != cloud_sync::kPasswordChangedElsewhereText) {
            message = kWrongPasswordMessage;
        }
    }
    co_return std::nullopt;
}

Task<bool> seenSyncPrompt(std::shared_ptr<db::AppDatabase> database, std::string userId) {
    auto reading =
        database->run([userId](db::Session& s) { return db::hasSeenSyncPrompt(s, userId); });
    co_return co_await std::move(reading);
}

Task<void> rememberSyncPrompt(std::shared_ptr<db::AppDatabase> database, std::string userId) {
    auto identifying = cloud_sync::DeviceIdentityService::deviceIdFor(database);
    const std::string deviceId = co_await std::move(identifying);
    auto writing = database->run([userId, deviceId](db::Session& s) {
        db::markSyncPromptSeen(s, userId, DateTime::now(), deviceId);
        return 0;
    });
    co_await std::move(writing);
}

bool homeOnTop() {
    const std::string& location = appRouter().currentLocation();
    return location == "/" || location.starts_with("/?");
}

// The offer waits until the home screen is on top (no settings or other page over it).
Task<bool> offerWhenHomeOnTop(std::function<Gtk::Window*()> window, std::weak_ptr<char> alive) {
    while (!alive.expired() && !homeOnTop()) {
        co_await delay(std::chrono::milliseconds(100));
    }
    if (alive.expired()) {
        co_return false;
    }
    auto asking = home::askSyncNow(window());
    co_return co_await std::move(asking);
}

}  // namespace

home::FirstSyncPorts AccountWiring::firstSyncPorts() {
    std::weak_ptr<char> alive = alive_;
    auto account = account_;
    auto engine = in_.engine;
    auto slot = in_.promptSlot;
    ProviderContainer* container = in_.container;
    home::FirstSyncPorts p;
    p.signedInUserId = [account]() -> std::optional<std::string> {
        const auto& user = account->state().user;
        return user ? std::optional(user->id) : std::nullopt;
    };
    p.tryAcquireSlot = [slot] { return !slot || slot->tryAcquire(RootPromptOwner::syncSetup); };
    p.releaseSlot = [slot] {
        if (slot) {
            slot->release(RootPromptOwner::syncSetup);
        }
    };
    p.resetTrigger = [account] { account->lowerSyncSetupTrigger(); };
    p.raiseTrigger = [account] { account->raiseSyncSetupTrigger(); };
    p.loadLegalRequiresAcceptance = [account] { return legalRequiresAcceptance(account); };
    p.claimLegalPrompt = [account, asked = in_.legalAsked] {
        const auto& state = account->state();
        if (!asked || !state.user || !state.legal.status) {
            return true;
        }
        const auto& status = *state.legal.status;
        std::string key =
            utils::legalPromptKey(state.user->id, status.termsVersion, status.privacyVersion);
        if (asked->asked(key)) {
            return false;
        }
        asked->remember(std::move(key));
        return true;
    };
    p.promptLegalAcceptance = [this, alive, account]() -> Task<bool> {
        const auto& status = account->state().legal.status;
        if (alive.expired() || !status) {
            co_return false;
        }
        Completer<bool> accepted;
        cloud_account::promptAndAcceptLegalDocuments(
            "in_app_modal", in_.window(), account, *status, openers(), true,
            [accepted](bool ok) mutable { accepted.complete(ok); });
        co_return co_await accepted.future();
    };
    p.passwordTurn = [question = passwordQuestion_] { return question->lock(); };
    p.hasPassword = [engine] { return hasStoredPassword(engine); };
    p.cloudHasSyncedData = [container = in_.container]() -> Task<bool> {
        ProviderContainer* const held = container;  // the frame's own, past the await
        auto asking = cloudHasSyncedData();
        const bool holdsRows = co_await std::move(asking);
        held->notifier(notes::firstSyncStateProvider)->setCloudEmpty(!holdsRows);
        co_return holdsRows;
    };
    p.passwordIssue = [container = in_.container]() -> std::optional<std::string> {
        const auto& issue = container->read(cloud_sync::syncIndicatorProvider).issueMessage;
        if (issue == cloud_sync::kPasswordChangedElsewhereText) {
            return issue;
        }
        return std::nullopt;
    };
    // An account being let go of (deleted here or elsewhere) forgets its password before it
    // signs out: a setup that reads the store meanwhile finds none and must not ask the user to
    // set one for it, nor ask anything once nobody is signed in.
    p.askPassword = [this, window = in_.window, engine, toast = in_.toast, alive](
                        bool create, std::string message) -> Task<std::optional<std::string>> {
        if (alive.expired() || lettingGoOfAccount_ || !account_->state().signedIn()) {
            return []() -> Task<std::optional<std::string>> { co_return std::nullopt; }();
        }
        return askCheckedPassword(window, engine, toast, alive, create, std::move(message));
    };
    p.savePassword = [engine](std::string password) {
        return engine->passwords()->savePassword(std::move(password));
    };
    p.forgetPassword = [engine] { return engine->passwords()->clearPassword(); };
    p.deriveKey = [engine](std::string password) {
        return deriveCheckedKey(engine, std::move(password));
    };
    // The container goes with this wiring: a sequence still running after it asks nothing more.
    p.hasSeenSyncPrompt = [container, alive](std::string userId) -> Task<bool> {
        if (alive.expired()) {
            co_return true;
        }
        auto reading = seenSyncPrompt(container->read(databaseProvider), std::move(userId));
        co_return co_await std::move(reading);
    };
    p.markSyncPromptSeen = [container, alive](std::string userId) -> Task<void> {
        if (alive.expired()) {
            co_return;
        }
        auto writing = rememberSyncPrompt(container->read(databaseProvider), std::move(userId));
        co_await std::move(writing);
    };
    // The watcher's upload of an edit (or of what waited for the password just stored) is no
    // first sync: counted as one, the offer was put off for good while the account's notes stayed
    // in the cloud.
    p.syncRunActive = [container, alive] {
        return !alive.expired() &&
               container->notifier(cloud_sync::syncActivityProvider)->isFullPassActive();
    };
    p.askSyncNow = [window = in_.window, alive] { return offerWhenHomeOnTop(window, alive); };
    p.runManualSync = [this, alive]() -> Task<void> {
        if (alive.expired()) {
            co_return;
        }
        firstSyncRan_ = true;
        auto running = runManualSync(true, false);
        co_await std::move(running);
    };
    p.toast = [toast = in_.toast](std::string message, bool isError) { toast(message, isError); };
    p.wait = [](std::chrono::milliseconds ms) -> Task<void> { co_await delay(ms); };
    p.schedule = [](std::chrono::milliseconds ms, std::function<void()> run) {
        Glib::signal_timeout().connect_once(std::move(run), static_cast<unsigned>(ms.count()));
    };
    return p;
}

namespace {

// The setup object stays alive for as long as its sequence runs.
Task<void> runSetup(std::shared_ptr<home::FirstSyncSetup> setup, bool announce) {
    auto running = setup->maybeStart(announce);
    co_await std::move(running);
}

Task<void> checkPassword(std::shared_ptr<home::FirstSyncSetup> setup, std::string userId) {
    auto checking = setup->checkPasswordAfterSignIn(std::move(userId));
    co_await std::move(checking);
}

}  // namespace

void AccountWiring::runFirstSyncSetup() {
    if (!firstSync_ || !account_->state().syncSetupTrigger) {
        return;
    }
    if (firstSync_->inProgress()) {
        setupAsked_ = true;  // once this run ends
        return;
    }
    firstSyncRan_ = false;
    spawn(runSetup(firstSync_, true), "first sync setup");
}

void AccountWiring::firstSyncFinished(bool announce) {
    if (setupAsked_) {
        // A sign-in asked for the setup while another run held it: run it now (it asks only
        // what is still missing).
        setupAsked_ = false;
        std::weak_ptr<char> alive = alive_;
        Glib::signal_idle().connect_once([this, alive] {
            if (!alive.expired()) {
                runFirstSyncSetup();
            }
        });
        return;
    }
    // A sign-in that needed no question (terms accepted, password stored, offer seen before)
    // still brings the account's notes in.
    if (!announce || firstSyncRan_ || root_ == nullptr || !account_->state().signedIn() ||
        in_.container->read(notes::firstSyncStateProvider).hold) {
        return;
    }
    root_->scheduleAutoSync(AutoSyncRequest{true, false, "sign-in", std::nullopt});
}

void AccountWiring::followFirstSync(const cloud_account::CloudAccountState& state) {
    if (!firstSync_) {
        return;
    }
    if (!state.signedIn()) {
        firstSync_->signedOut();
        auto firstSyncState = in_.container->notifier(notes::firstSyncStateProvider);
        firstSyncState->clear();
        firstSyncState->setCloudEmpty(false);
        return;
    }
    std::weak_ptr<char> alive = alive_;
    if (state.syncSetupTrigger) {
        // After the sign-in screen has gone home.
        Glib::signal_idle().connect_once([this, alive] {
            if (!alive.expired()) {
                runFirstSyncSetup();
            }
        });
        return;
    }
    // A signed-in user without a stored password is led through the setup once (sync on only),
    // but not an account being let go of: its clean-up forgets the password before it switches
    // sync off and signs out, and a check meanwhile would ask for a new password for it.
    if (state.cloudSyncEnabled == true && !lettingGoOfAccount_) {
        spawn(checkPassword(firstSync_, state.user->id), "first sync password check");
    }
}

}  // namespace kestrova::app
