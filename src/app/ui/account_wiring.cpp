/*
 * Ties the cloud account to the rest of the app: it builds the account object, passes its state
 * changes on to the root state and the providers, and makes the account, sign-in and data
 * management screens. Control comes in three ways: through account notifications that end in
 * onAccountChanged, through mismatch notices posted to the main loop, and through hooks that
 * widgets and router factories call back. Those callbacks share one AccountWiring, and several of
 * them hold a weak reference to alive_ so that a late call finds out the object is gone.
 * connectRoot may come after construction, because it replays what was learned before the root
 * existed. The destructor takes back the listeners and screen factories that point here.
 */
#include "app/ui/account_wiring.h"

#include <glibmm/main.h>

#include <cstdlib>

#include "app/root/main_app_state.h"
#include "app/router/app_router.h"
#include "app/router/ui/screen_registry.h"
#include "app/startup/deep_link.h"
#include "app/ui/data_hub_wiring.h"
#include "app/ui/recap_wiring.h"
#include "core/async/main_loop.h"
#include "core/prefs/preferences_provider.h"
#include "features/cloud_sync/account/widgets/account_dialogs.h"
#include "features/cloud_sync/account/widgets/cloud_auth_screen.h"
#include "features/cloud_sync/account/widgets/data_management_page.h"
#include "features/cloud_sync/account/widgets/reset_password_screen.h"
#include "features/cloud_sync/account/widgets/sync_indicator_button.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/cloud_sync/engine/local_data_owner.h"
#include "features/cloud_sync/engine/local_database_wipe.h"
#include "features/cloud_sync/engine/sync_quota_block.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/festive/festive_providers.h"
#include "features/home_screen/providers/home_recommendations_provider.h"
#include "features/home_screen/providers/sensitive_tab_guard_providers.h"
#include "features/settings_screen/data_hub/logic/hub_texts.h"
#include "features/settings_screen/data_hub/ui/data_management_screen.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"
#include "features/settings_screen/ui/shell/settings_page_frame.h"
#include "services/backend/supabase_startup.h"

namespace kestrova::app {
namespace {

// A build setting with an environment override for development.
std::string setting(const char* name, const char* fallback) {
    // A variable that is set but empty counts as unset, so the fallback applies then too.
    // Returning std::string copies the text out of the environment, so a later change to the
    // environment can't affect the caller.
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string termsUrl() {
    return setting("KESTROVA_TERMS_URL", "https://kestrova.app/terms");
}
std::string privacyUrl() {
    return setting("KESTROVA_PRIVACY_URL", "https://kestrova.app/privacy");
}
std::string siteUrl() {
    return setting("KESTROVA_SITE_URL", "https://kestrova.app");
}
std::string passwordResetRedirect() {
    return setting("KESTROVA_RESET_REDIRECT", "https://app.kestrova.app/#/reset-password");
}

// A screen opened straight from a link may have nothing beneath it on the router's stack; popping
// is then impossible and the settings take its place.
void goBackOrSettings() {
    if (appRouter().canPop()) {
        appRouter().pop();
    } else {
        appRouter().goNamed("settings");
    }
}

}  // namespace

// The prompts read the account and the mismatch the sync engine found.
class AccountWiring::PromptPort final : public RootPromptAccountPort {
  public:
    // The port keeps a plain reference, so it must not be used after its AccountWiring is
    // destroyed.
    explicit PromptPort(AccountWiring& owner) : owner_(owner) {}

    std::optional<std::string> signedInUserId() override {
        // Without a user the answer is nullopt, not an empty id, unlike lastUserId_, where ""
        // stands for signed out.
        const auto& user = owner_.account_->state().user;
        return user ? std::optional(user->id) : std::nullopt;
    }
    std::optional<bool> cloudSyncEnabled() override {
        return owner_.account_->state().cloudSyncEnabled;
    }
    bool syncSetupTriggerRaised() override { return owner_.account_->state().syncSetupTrigger; }
    void raiseSyncSetupTrigger() override { owner_.account_->raiseSyncSetupTrigger(); }
    void loadLegalStatus(std::function<void(LegalStatusResult)> done) override {
        // The coroutine lambda captures nothing and takes what it needs as parameters. Parameters
        // are moved into the coroutine frame and live as long as it does, while captures would
        // stay in the lambda object, which is gone once this method returns. The shared_ptr
        // parameter likewise keeps the account alive across the wait. The other coroutine lambdas
        // here follow the same pattern.
        auto load = [](std::shared_ptr<cloud_account::CloudAccount> account,
                       std::function<void(LegalStatusResult)> finish) -> Task<void> {
            auto reload = account->reloadLegalStatus();
            co_await std::move(reload);
            // The result is read from the state after the reload has finished; reading it earlier
            // would report the previous check.
            finish(resultOf(account->state()));
        };
        spawn(load(owner_.account_, std::move(done)), "legal status");
    }
    std::optional<LegalAcceptanceStatus> loadedLegalStatus() override {
        // Drops the error part: a failed check, a check not yet done and a signed-out user all
        // come out as nullopt here. Callers that need to tell a failure apart go through
        // loadLegalStatus.
        return resultOf(owner_.account_->state()).status;
    }
    std::optional<AccountMismatch> currentMismatch() override {
        const auto& current = owner_.in_.mismatches->current();
        if (!current) {
            return std::nullopt;
        }
        // The order matters, since neighbouring fields hold the same kind of value: first the id
        // and e-mail of the recorded owner, then those of the account that clashes with it. With
        // data owned by A while B is signed in, the result is {A's id, A's e-mail, B's id, B's
        // e-mail}.
        return AccountMismatch{current->owner.userId, current->owner.email, current->userId,
                               current->email};
    }
    void clearMismatch() override { owner_.in_.mismatches->clear(); }
    void dismissMismatch() override { owner_.in_.mismatches->dismiss(); }
    void signOut(std::function<void(std::optional<std::string>)> done) override {
        auto run = [](std::shared_ptr<cloud_account::CloudAccount> account,
                      std::function<void(std::optional<std::string>)> finish) -> Task<void> {
            // Stays empty on success; a std::exception from the backend becomes its message, so
            // finish is told about the failure instead of the exception leaving the coroutine.
            std::optional<std::string> error;
            try {
                auto out = account->backend().signOut();
                co_await std::move(out);
            } catch (const std::exception& e) {
                error = e.what();
            }
            // Runs after success and failure alike, and before finish, so the account has been
            // told about the session by the time the caller reacts.
            account->sessionChanged();
            finish(error);
        };
        spawn(run(owner_.account_, std::move(done)), "switch account");
    }
    // The mismatch argument is not used; the removal works from the wiring's own state, and done
    // receives its true or false result.
    void removeLocalNotes(const AccountMismatch&, std::function<void(bool)> done) override {
        auto run = [](AccountWiring* owner, std::function<void(bool)> finish) -> Task<void> {
            auto removing = owner->removeLocalNotesForNewAccount();
            finish(co_await std::move(removing));
        };
        spawn(run(&owner_, std::move(done)), "remove local notes");
    }

  private:
    static LegalStatusResult resultOf(const cloud_account::CloudAccountState& state) {
        // Three outcomes are possible. Signed out, or signed in with nothing loaded yet, gives
        // neither status nor error; a failed check gives just the error; a loaded status gives the
        // versions and whether acceptance is required.
        LegalStatusResult result;
        if (!state.signedIn()) {
            return result;
        }
        // Tested before the status, so a status still held from an earlier check isn't reported as
        // current once the latest one has failed.
        if (state.legal.failed) {
            result.error = "Could not reach the server for the legal acceptance check.";
            return result;
        }
        if (const auto& status = state.legal.status) {
            result.status = LegalAcceptanceStatus{
                state.legalGate() == cloud_sync::CloudSyncLegalGate::acceptanceRequired,
                status->termsVersion, status->privacyVersion};
        }
        return result;
    }

    AccountWiring& owner_;
};

// recovery_ is initialized from in_, and members are initialized in the order the class declares
// them, so in_ must stay declared before recovery_. With a container the recovery notifier is the
// shared one; without it a private one is made, so recovery_ is set either way.
AccountWiring::AccountWiring(AccountWiringInputs inputs)
    : in_(std::move(inputs)),
      // The app's one recovery state: the home screen shows a recovery started from here.
      recovery_(in_.container != nullptr
                    ? in_.container->notifier(cloud_sync::dbRecoveryStateProvider)
                    : std::make_shared<cloud_sync::DbRecoveryNotifier>()) {
    // A backend handed in by the caller wins; the client-based one is made just when none was
    // given.
    auto backend = in_.backend ? in_.backend
                               : cloud_account::makeClientAccountBackend(
                                     [] { return backend::supabaseClientOrNull(); },
                                     [] { return backend::ensureSupabaseInitialized(); });
    account_ = std::make_shared<cloud_account::CloudAccount>(backend, in_.secrets);
    // First sync needs both the container, for its state, and the engine. If either is absent
    // firstSync_ stays null, so code using it has to check.
    if (in_.container != nullptr && in_.engine) {
        firstSync_ = std::make_shared<home::FirstSyncSetup>(
            firstSyncPorts(), *in_.container->notifier(notes::firstSyncStateProvider));
        firstSync_->finished = [this](bool announce) { firstSyncFinished(announce); };
        // A local copy lets the listener capture the container pointer alone, without reaching
        // through this.
        ProviderContainer* container = in_.container;
        firstSyncHold_ = container->listen(
            notes::firstSyncStateProvider, [container](const home::FirstSyncState& state) {
                // The flag follows the hold in both directions: paused sets it, and a change to
                // some other hold takes it away again.
                container->notifier(cloud_sync::syncIndicatorProvider)
                    ->setWaitingForUser(state.hold == home::FirstSyncHold::paused);
            });
    }
    // Registered before start() is spawned, so the changes made while the session is being
    // restored already reach onAccountChanged. trackUsers_ isn't turned on until later, which
    // keeps the restore from being treated as a sign-in.
    listener_ = account_->listen(
        [this](const cloud_account::CloudAccountState& state) { onAccountChanged(state); });
    // The session restored at start is no sign-in: only later changes reset the icon and quotas.
    auto start = [](std::shared_ptr<cloud_account::CloudAccount> account, AccountWiring* self,
                    std::weak_ptr<char> alive) -> Task<void> {
        auto starting = account->start();
        co_await std::move(starting);
        // The wiring may be destroyed while start() is waiting. The account is kept alive by its
        // shared_ptr parameter, but self is a raw pointer and may be touched only after this
        // check.
        if (!alive.expired()) {
            const auto& user = account->state().user;
            // The baseline is stored before tracking is turned on. If "u1" was restored, a later
            // notification that still carries "u1" resets nothing, while "" counts as a sign-out
            // and "u2" as a change of account.
            self->lastUserId_ = user ? user->id : "";
            self->trackUsers_ = true;
        }
    };
    spawn(start(account_, this, alive_), "cloud account");
}

AccountWiring::~AccountWiring() {
    // The listener set in connectRoot captures this, so it is replaced by an empty one first. The
    // same reason holds for unlisten and for removeScreens, whose factories also point to this
    // object. in_.mismatches is used without a check, so the inputs must provide it.
    in_.mismatches->setListener({});
    if (firstSync_) {
        firstSync_->dispose();
    }
    account_->unlisten(listener_);
    removeScreens();
}

// Makes a new port on each call. Ports hold no state of their own, so several of them give the
// same answers.
std::shared_ptr<RootPromptAccountPort> AccountWiring::promptPort() {
    return std::make_shared<PromptPort>(*this);
}

cloud_account::LegalLinkOpeners AccountWiring::openers() const {
    cloud_account::LegalLinkOpeners openers;
    openers.openUrl = in_.openUrl;
    openers.toast = in_.toast;
    // The path is simply appended, so an override of the site address must not end in a slash, or
    // the result has two.
    openers.legalUpdatesUrl = siteUrl() + "/legal-updates";
    return openers;
}

void AccountWiring::runLegalPrompt(Gtk::Window& window, const LegalAcceptanceStatus&,
                                   std::function<void(bool)> done) {
    // Uses the status held by the account now, not the one passed in, which may be older. If none
    // is loaded there is nothing to show, and done(false) is called at once, before this method
    // returns.
    const auto& status = account_->state().legal.status;
    if (!status) {
        done(false);
        return;
    }
    cloud_account::promptAndAcceptLegalDocuments("in_app_modal", &window, account_, *status,
                                                 openers(), false, std::move(done));
}

// Stores a plain pointer, so root must stay valid for as long as account or mismatch changes can
// arrive. Things found before this call are then delivered in turn: a waiting mismatch, the
// account state and the answer about the initial sync.
void AccountWiring::connectRoot(MainAppState& root) {
    root_ = &root;
    // A mismatch a pass or the watcher found brings up its prompt; posted, so the dialog never
    // opens inside the check that found it.
    auto tell = [this, alive = std::weak_ptr<char>(alive_)](bool held) {
        runOnMain([this, alive, held] {
            // Both conditions are tested when the posted call runs, not when it is posted, since
            // the wiring may have been destroyed in between.
            if (!alive.expired() && root_ != nullptr) {
                root_->setAccountMismatch(held);
            }
        });
    };
    in_.mismatches->setListener(tell);
    if (in_.mismatches->current()) {
        tell(true);  // found before the root was there
    }
    // Account changes before this point had no root to go to, so the current state is sent through
    // the usual path once more. Since the user is the same as the last one seen, the reset for a
    // change of account is not repeated.
    onAccountChanged(account_->state());
    // If the question is still unanswered the root is told nothing, rather than being given a
    // false that would look like an answer.
    if (initialSync_ && initialSync_->answered()) {
        root_->setHasCompletedInitialSync(initialSync_->value());
    }
}

void AccountWiring::onAccountChanged(const cloud_account::CloudAccountState& state) {
    // A sign-in clears the cloud icon's issue, a sign-out resets it; either lifts quota blocks.
    const std::string userId = state.user ? state.user->id : "";
    // Notifications also come for changes that leave the user alone, such as the sync switch or
    // the legal status; comparing ids keeps those from wiping the icon, quota blocks and recaps.
    // Going from "a" to "" calls signedOut(); going from "a" straight to "b" calls clearIssue()
    // and also raises the festive notice below.
    if (trackUsers_ && userId != lastUserId_) {
        auto indicator = in_.container->notifier(cloud_sync::syncIndicatorProvider);
        if (userId.empty()) {
            indicator->signedOut();
        } else {
            indicator->clearIssue();
        }
        auto prefs = in_.container->read(preferencesStoreProvider);
        // The quota block object is a temporary around the preferences store: clearing works on
        // what is stored there, so no long-lived instance has to be found.
        cloud_sync::SyncQuotaBlock([prefs] { return prefs.get(); }).clear();
        invalidateRecapsForAccountChange(*in_.container);
        // Ranked from the previous account's notes. (The AI consent is dropped and read again
        // by the cloud AI account's own user change.)
        in_.container->invalidate(home::homeTopRecommendationsProvider);
        if (!userId.empty()) {
            // Another account: its friendship starts from its own row, not this one's hearts.
            in_.container->notifier(festive::festiveAccountChangedProvider)->raise();
        }
        // Without this update the next notification for the same user would count as another
        // change and run the resets again.
        lastUserId_ = userId;
    }
    if (in_.container != nullptr) {
        // Also the session restored at start: the recommendations are the signed-in user's.
        in_.container->notifier(home::homeSignedInUserIdProvider)
            ->set(userId.empty() ? std::nullopt : std::optional(userId));
    }
    // root_ is null until connectRoot, which calls this method again so that nothing is lost. The
    // two calls after this block run with or without a root.
    if (root_ != nullptr) {
        root_->setCurrentUser(state.user
                                  ? std::optional(SignedInUser{state.user->id, state.user->email})
                                  : std::nullopt);
        root_->setCloudSyncEnabled(state.cloudSyncEnabled);
        root_->setLegalGate(state.legalGate());
        root_->setCloudSyncAllowed(state.cloudSyncAllowed());
    }
    feedDownloadingCard(state);
    followFirstSync(state);
}

namespace {

// Shows the invitation over the window and runs `signIn` when the user accepts it.
std::function<void(std::function<void()>)> syncInvitation(std::function<Gtk::Window*()> window) {
    // The window getter is kept and called for each invitation, so the dialog gets the window that
    // is current at that moment. Without a getter the parent is null. Declining does nothing.
    return [window = std::move(window)](std::function<void()> signIn) {
        auto run = [](Gtk::Window* parent, std::function<void()> then) -> Task<void> {
            auto asking = cloud_account::askCloudSyncInvite(parent);
            if (co_await std::move(asking)) {
                then();
            }
        };
        spawn(run(window ? window() : nullptr, std::move(signIn)), "sync invitation");
    };
}

}  // namespace

Task<void> AccountWiring::runManualSyncFromIcon() {
    auto holder = in_.container->notifier(notes::firstSyncStateProvider);
    // Clears just a paused hold and leaves other holds as they are. It has to happen before the
    // sync starts, since a download that is still put off would otherwise not be part of the run.
    if (holder->state().hold == home::FirstSyncHold::paused) {
        holder->clear();  // the user asked: the put-off first download runs now
    }
    auto running = runManualSync(true, false);
    co_await std::move(running);
}

// Fills the indicator, watchIndicator and syncNow hooks and leaves the rest of the card to the
// caller. The first two hold the container as a plain pointer, so it must outlive the card.
void AccountWiring::fillCardSyncHooks(cloud_account::CloudSyncCardHooks& card) {
    ProviderContainer* container = in_.container;
    card.indicator = [container] { return container->read(cloud_sync::syncIndicatorProvider); };
    card.watchIndicator = [container](std::function<void()> changed) {
        return container->listen(
            cloud_sync::syncIndicatorProvider,
            [changed = std::move(changed)](const cloud_sync::SyncIndicatorState&) { changed(); });
    };
    std::weak_ptr<char> alive = alive_;
    card.syncNow = [this, alive] {
        // The button may outlive the wiring, so a press after its destruction does nothing.
        if (!alive.expired()) {
            spawn(runManualSyncFromIcon(), "sync from a status line");
        }
    };
}

std::unique_ptr<Gtk::Widget> AccountWiring::makeSyncIndicator() {
    std::weak_ptr<char> alive = alive_;
    // The button reports a press as a route string, but two of these are signals and not places:
    // the conflict notice and "sync now" are handled here and never reach the router. A new signal
    // of this kind needs its own branch, or it would be pushed as a named route.
    return std::make_unique<cloud_account::SyncIndicatorButton>(
        account_, *in_.container,
        [this, alive](const std::string& route) {
            if (alive.expired()) {
                return;
            }
            if (route == cloud_account::kConflictNoticeRoute) {
                // Seen now: said once more where it stays readable, then the icon lets it go.
                auto indicator = in_.container->notifier(cloud_sync::syncIndicatorProvider);
                if (const auto notice = indicator->state().conflictNotice) {
                    in_.toast(*notice, false);
                }
                indicator->conflictNoticeSeen();
            } else if (route == cloud_account::kSyncNowRoute) {
                spawn(runManualSyncFromIcon(), "sync from the cloud icon");
            } else {
                appRouter().pushNamed(route);
            }
        },
        syncInvitation(in_.window));
}

void AccountWiring::fillHeaderPorts(AppHeaderActionsPorts& ports) {
    // Wraps the reader already present: its values are kept and just signedIn is replaced. The old
    // function is copied into the capture before the assignment, so the wrapper doesn't call
    // itself. A reader assigned to the ports after this call would replace the wrapper and lose
    // signedIn.
    ports.readEnvironment = [before = ports.readEnvironment, account = account_] {
        AppHeaderEnvironment env = before ? before() : AppHeaderEnvironment{};
        env.signedIn = account && account->state().signedIn();
        return env;
    };
    ports.showSyncInvitation = syncInvitation(in_.window);
    ports.openNamedRoute = [](const std::string& route) { appRouter().pushNamed(route); };
}

void AccountWiring::openLink(const std::string& uri) {
    // A link that maps to no location is ignored. A known one is pushed, so going back returns to
    // the screen the user was on.
    if (const auto location = deepLinkLocation(uri)) {
        appRouter().push(*location);
    }
}

// goBack comes from the caller because the screen is shown in two places: as a router screen,
// where back pops the router, and inside the settings navigator, where back closes the settings
// page. Several hooks capture this, so the screen must not be used after the wiring is gone.
std::unique_ptr<Gtk::Widget> AccountWiring::makeCloudAuthScreen(const std::string& location,
                                                                std::function<void()> goBack) {
    cloud_account::CloudAuthHooks hooks;
    hooks.goHome = [] { appRouter().go("/"); };
    hooks.pushRoute = [](std::string route) { appRouter().pushNamed(route); };
    hooks.openNotesExport = [] { appRouter().pushNamed("data-management", {}, {{"export", "1"}}); };
    hooks.openUrl = in_.openUrl;
    hooks.confirmSignOut = [this] { return askSignOut(); };
    hooks.runSignOut = [this] { return runLogout(); };
    hooks.resetAccountScopedState = [this] { resetAccountScopedState(); };
    ProviderContainer* container = in_.container;
    hooks.indicator = [container] { return container->read(cloud_sync::syncIndicatorProvider); };
    hooks.watchIndicator = [container](std::function<void()> changed) {
        return container->listen(
            cloud_sync::syncIndicatorProvider,
            [changed = std::move(changed)](const cloud_sync::SyncIndicatorState&) { changed(); });
    };
    return std::make_unique<cloud_account::CloudAuthScreen>(
        account_, std::move(hooks), location, passwordResetRedirect(), std::move(goBack),
        termsUrl(), privacyUrl());
}

std::unique_ptr<Gtk::Widget> AccountWiring::makeAccountPage(std::function<void()> fallback) {
    auto page = std::make_unique<settings::SettingsPageFrame>("Account", fallback);
    page->set_name("CloudSyncDetailScreen");
    // Taken before the page is returned; the widget keeps its address when the unique_ptr is
    // moved, so the pointer stays good for the page's lifetime.
    Gtk::Widget* self = page.get();
    cloud_account::CloudSyncCardHooks card;
    // The card lives inside the page, so the page is there whenever its button is pressed.
    card.openSignIn = [this, self, fallback] {
        // The back action needs the screen, but the screen can't be built without its back action.
        // The shared holder breaks the circle: it starts out null, is captured, and gets the
        // pointer once the screen exists. A back call during construction finds null and does
        // nothing.
        auto holder = std::make_shared<Gtk::Widget*>(nullptr);
        auto signIn = makeCloudAuthScreen("/cloud-auth", [holder, fallback] {
            if (*holder != nullptr) {
                settings::settingsPageBack(**holder, fallback);
            }
        });
        *holder = signIn.get();
        signIn->show_all();
        // The holder must be filled before this line, because signIn is moved away here. If the
        // page is in no settings navigator to push on, the sign-in opens as a router screen
        // instead.
        if (!settings::pushSettingsPage(*self, std::move(signIn))) {
            appRouter().pushNamed("cloud-auth");
        }
    };
    card.openers = openers();
    auto prefs = in_.container->read(preferencesStoreProvider);
    card.preferences = [prefs] { return prefs.get(); };
    card.policyChanged = [engine = in_.engine] { engine->pokeMediaPrefetch(); };
    fillCardSyncHooks(card);
    // A managed widget belongs to the container it is packed into, so the page deletes the card
    // and no owner is kept here.
    auto* shown = Gtk::make_managed<cloud_account::CloudSyncCard>(account_, std::move(card));
    page->body().pack_start(*shown, Gtk::PACK_SHRINK);
    page->show_all();
    return page;
}

std::unique_ptr<Gtk::Widget> AccountWiring::makeDataManagementScreen(std::function<void()> leave) {
    settings_data::DataHubPorts ports;
    ports.account = account_;
    ports.leave = std::move(leave);
    ports.toast = in_.toast;
    // Recovery and ordinary clearing share clearLocalData: true marks the recovery, false the
    // clearing the user asked for, which can also offer the export first.
    ports.recoverDatabase = [this] { clearLocalData(true); };
    ports.clearLocalData = [this](std::function<void()> openExport) {
        clearLocalData(false, std::move(openExport));
    };
    ports.changeEncryptionPassword = [this] { changeEncryptionPassword(); };
    ports.clearCloudData = [this] { clearCloudData(); };
    ports.deleteCloudAccount = [this] { deleteCloudAccount(); };
    // The account's own page (sync card, leaving sync) is the hub's "Cloud account" page.
    ports.cloudAccountPage = [this](std::function<void()> back,
                                    std::function<void()> openDestructiveActions) {
        // Much like the card in makeAccountPage, except that sign-in goes straight to the router,
        // as there is no settings page here to push on. A hook added to one card usually belongs
        // in the other too.
        cloud_account::CloudSyncCardHooks card;
        card.openSignIn = [] { appRouter().pushNamed("cloud-auth"); };
        card.openers = openers();
        auto prefs = in_.container->read(preferencesStoreProvider);
        card.preferences = [prefs] { return prefs.get(); };
        card.policyChanged = [engine = in_.engine] { engine->pokeMediaPrefetch(); };
        fillCardSyncHooks(card);
        cloud_account::DataManagementActions actions;
        actions.goBack = std::move(back);
        actions.openDestructiveActions = std::move(openDestructiveActions);
        actions.toast = in_.toast;
        return std::unique_ptr<Gtk::Widget>(std::make_unique<cloud_account::DataManagementPage>(
            account_, std::move(card), std::move(actions)));
    };
    // The hub tells the same sync state as the account card, with the same "Sync now".
    cloud_account::CloudSyncCardHooks sync;
    // This card is never shown; it is a carrier that lets the hub take over the three hooks
    // fillCardSyncHooks makes.
    fillCardSyncHooks(sync);
    ports.syncIndicator = std::move(sync.indicator);
    ports.watchSyncIndicator = std::move(sync.watchIndicator);
    ports.syncNow = std::move(sync.syncNow);
    fillDataHubPorts(ports, {in_.container, in_.engine, in_.window});
    return std::make_unique<settings_data::DataManagementScreen>(std::move(ports));
}

namespace {

// A page whose back button closes it in the settings' navigator it was pushed on.
std::unique_ptr<Gtk::Widget> settingsSubPage(
    const std::function<std::unique_ptr<Gtk::Widget>(std::function<void()>)>& make,
    std::function<void()> fallback) {
    // Uses the same late-filled holder as the sign-in page above: make gets a leave action that
    // finds its page through the holder, which is set once make has returned.
    auto holder = std::make_shared<Gtk::Widget*>(nullptr);
    auto page = make([holder, fallback = std::move(fallback)] {
        if (*holder != nullptr) {
            settings::settingsPageBack(**holder, fallback);
        }
    });
    *holder = page.get();
    return page;
}

}  // namespace

// Same screen as the router's data management factory, but leaving it closes a page in the
// settings navigator instead of popping the router.
std::unique_ptr<Gtk::Widget> AccountWiring::makeDataManagementPage(std::function<void()> fallback) {
    return settingsSubPage(
        [this](std::function<void()> leave) { return makeDataManagementScreen(std::move(leave)); },
        std::move(fallback));
}

std::unique_ptr<Gtk::Widget> AccountWiring::makeFilesPage(std::function<void()> fallback) {
    return settingsSubPage(
        [this](std::function<void()> leave) {
            return makeFileBrowserScreen({in_.container, in_.engine, in_.window}, in_.toast,
                                         std::move(leave));
        },
        std::move(fallback));
}

// The factories capture this and stay in the app-wide registry, so they must be taken out by
// removeScreens before the wiring goes away; the destructor does that.
void AccountWiring::installScreens() {
    appScreenRegistry().setFactory(
        ScreenKind::cloudAuth,
        [this](const ScreenContext& context) -> std::unique_ptr<Gtk::Widget> {
            // get_if gives null when the route carries another kind of arguments; the plain path
            // is used then, so the screen still opens.
            const auto* args = std::get_if<WholeLocationArgs>(&context.entry.route.args);
            return makeCloudAuthScreen(args ? args->location : "/cloud-auth", goBackOrSettings);
        });
    appScreenRegistry().setFactory(
        ScreenKind::resetPassword,
        [this](const ScreenContext& context) -> std::unique_ptr<Gtk::Widget> {
            const auto* args = std::get_if<WholeLocationArgs>(&context.entry.route.args);
            cloud_account::ResetPasswordHooks hooks;
            hooks.goToSignIn = [] { appRouter().goNamed("cloud-auth"); };
            hooks.goBack = [] {
                // Falls back to the home route, not to the settings as goBackOrSettings does.
                if (appRouter().canPop()) {
                    appRouter().pop();
                } else {
                    appRouter().go("/");
                }
            };
            hooks.openApp = [this] {
                // Raised before navigating, so the trigger is already set when the home route is
                // shown and the prompts ask the port for it.
                account_->raiseSyncSetupTrigger();
                appRouter().go("/");
            };
            return std::make_unique<cloud_account::ResetPasswordScreen>(
                account_, std::move(hooks), args ? args->location : "/reset-password");
        });
    appScreenRegistry().setFactory(
        ScreenKind::dataManagement,
        [this](const ScreenContext& context) -> std::unique_ptr<Gtk::Widget> {
            auto screen = makeDataManagementScreen(goBackOrSettings);
            const auto* args = std::get_if<DataManagementArgs>(&context.entry.route.args);
            if (args != nullptr && args->openExport) {
                // The cast is unchecked and relies on makeDataManagementScreen creating a
                // DataManagementScreen. If that method ever returns a wrapper around the screen,
                // this line has to change with it.
                static_cast<settings_data::DataManagementScreen&>(*screen).openExport();
            }
            return screen;
        });
    installFileBrowserScreen({in_.container, in_.engine, in_.window}, in_.toast);
}

void AccountWiring::removeScreens() {
    removeFileBrowserScreen();
    // Must list the same kinds that installScreens registers. A kind added there and forgotten
    // here would leave a factory in the registry that points to a destroyed object. The file
    // browser has its own pair of install and remove functions.
    for (ScreenKind kind :
         {ScreenKind::cloudAuth, ScreenKind::resetPassword, ScreenKind::dataManagement}) {
        appScreenRegistry().setFactory(kind, {});
    }
}

}  // namespace kestrova::app
