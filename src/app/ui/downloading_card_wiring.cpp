// The home's downloading-notes card inside the app: the account feeds whether the first download
// is still to come (signed in, sync not switched off, no completed sync in the bookkeeping row),
// and the card's button clears the hold, runs a user-started sync and, when none ran, holds the
// card as paused or as needing the password.
#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "app/prompts/ui/downloading_notes_card_view.h"
#include "app/root/main_app_state.h"
#include "app/ui/account_flow_support.h"
#include "app/ui/account_wiring.h"
#include "db/app_database.h"
#include "features/cloud_sync/account/sync_state_rules.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/home_screen/providers/sensitive_tab_guard_providers.h"

namespace kestrova::app {

namespace {

std::optional<SyncSweepPhase> sweepPhaseOf(std::optional<cloud_sync::SyncSweepPhase> phase) {
    if (!phase) {
        return std::nullopt;
    }
    return *phase == cloud_sync::SyncSweepPhase::downloading ? SyncSweepPhase::downloading
                                                             : SyncSweepPhase::importing;
}

// The card with what it shows kept current from the hold, the running syncs and their progress.
class DownloadingCardHost : public Gtk::Box {
  public:
    DownloadingCardHost(ProviderContainer& container, notes::DownloadingNotesCardPorts ports)
        : container_(container), ports_(std::move(ports)), card_([this] { download(); }) {
        set_name("downloading-notes-card-host");
        pack_start(card_, Gtk::PACK_EXPAND_WIDGET);
        const auto changed = [this](const auto&) { refresh(); };
        subscriptions_.push_back(container_.listen(notes::firstSyncStateProvider, changed));
        subscriptions_.push_back(container_.listen(cloud_sync::syncActivityProvider, changed));
        subscriptions_.push_back(container_.listen(cloud_sync::syncIndicatorProvider, changed));
        refresh();
    }

    ~DownloadingCardHost() override { *alive_ = false; }

  private:
    void refresh() {
        const auto indicator = container_.read(cloud_sync::syncIndicatorProvider);
        DownloadingNotesInput input;
        input.hold = container_.read(notes::firstSyncStateProvider).hold;
        input.syncActivityRunning =
            container_.notifier(cloud_sync::syncActivityProvider)->isSyncRunActive();
        input.issueMessage = indicator.issueMessage;
        input.sweepPhase = sweepPhaseOf(indicator.sweepPhase);
        input.sweepRows = indicator.sweepRows;
        input.sweepTotal = indicator.sweepTotalRows;
        card_.update(input);
    }

    void download() {
        notes::DownloadingNotesCardPorts ports = ports_;
        ports.cardShown = [this, alive = std::weak_ptr<bool>(alive_)] {
            return !alive.expired() && get_mapped();
        };
        spawn(notes::runDownloadingNotesCardAction(
                  container_.notifier(notes::firstSyncStateProvider), std::move(ports)),
              "downloading notes card");
    }

    ProviderContainer& container_;
    notes::DownloadingNotesCardPorts ports_;
    DownloadingNotesCard card_;
    std::vector<ProviderSubscription> subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<Gtk::Widget> AccountWiring::makeDownloadingNotesCard() {
    if (in_.container == nullptr || !in_.engine) {
        return nullptr;
    }
    std::weak_ptr<char> alive = alive_;
    notes::DownloadingNotesCardPorts ports;
    ports.runManualSync = [this, alive]() -> Task<bool> {
        if (alive.expired()) {
            co_return false;
        }
        auto running = runManualSync(false, false);
        co_return (co_await std::move(running)).has_value();
    };
    ports.hasEncryptionPassword = [engine = in_.engine]() -> Task<bool> {
        auto checking = engine->hasPassword();
        co_return co_await std::move(checking);
    };
    return std::make_unique<DownloadingCardHost>(*in_.container, std::move(ports));
}

void AccountWiring::feedDownloadingCard(const cloud_account::CloudAccountState& state) {
    if (in_.container == nullptr) {
        return;
    }
    auto holder = in_.container->notifier(notes::firstSyncAccountProvider);
    notes::FirstSyncInputs inputs = holder->state();
    inputs.signedIn = state.signedIn();
    inputs.cloudSyncEnabled = {state.cloudSyncEnabled, false};
    holder->set(inputs);
    if (!syncRuns_.isActive()) {
        // A finished run may have made or replaced the database the flag follows.
        syncRuns_ = in_.container->listen(
            cloud_sync::syncActivityProvider,
            [this, alive = std::weak_ptr<char>(alive_)](const cloud_sync::SyncActivityState& s) {
                if (!alive.expired() && s.activeSources.empty()) {
                    followInitialSync();
                }
            });
    }
    if (state.signedIn()) {
        followInitialSync();
    }
}

void AccountWiring::followInitialSync() {
    std::shared_ptr<db::AppDatabase> database;
    try {
        database = in_.slot.read ? in_.slot.read() : nullptr;
    } catch (const std::exception&) {
    }
    if (initialSync_ && initialSync_->database() == database) {
        return;
    }
    initialSync_.reset();
    if (!database) {
        publishInitialSync(std::nullopt, false);
        return;
    }
    initialSync_ = std::make_unique<cloud_account::InitialSyncFlag>(
        database, [this](std::optional<bool> done) { publishInitialSync(done, true); });
}

void AccountWiring::publishInitialSync(std::optional<bool> done, bool fromWatch) {
    if (root_ != nullptr) {
        root_->setHasCompletedInitialSync(done);
    }
    if (in_.container != nullptr) {
        auto holder = in_.container->notifier(notes::firstSyncAccountProvider);
        notes::FirstSyncInputs inputs = holder->state();
        inputs.hasCompletedInitialSync.value = done;
        inputs.hasCompletedInitialSync.failed = !done;  // the card stays away rather than guess
        holder->set(inputs);
    }
    if (!done && fromWatch) {
        // The database went away under the flag (a wipe or a reopen): follow its successor once
        // this answer has been delivered.
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<char>(alive_)] {
            if (!alive.expired()) {
                followInitialSync();
            }
        });
    }
}

}  // namespace kestrova::app
