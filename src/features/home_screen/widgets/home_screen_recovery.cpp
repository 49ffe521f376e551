// The database recovery actions of the home screen's loading and error views.
#include "core/async/task.h"
#include "core/log/debug_log.h"
#include "core/platform/stack_trace.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/home_screen/widgets/home_screen.h"
#include "notes/providers/folder_providers.h"

namespace kestrova::home {

void HomeScreen::retryLoad() {
    if (recovering_) {
        return;
    }
    recovering_ = true;
    refreshBody();
    std::weak_ptr<bool> alive = alive_;
    const std::exception_ptr error = notesError_;
    spawn(
        [](HomeScreen* self, std::weak_ptr<bool> alive, std::exception_ptr error) -> Task<void> {
            bool failed = false;
            try {
                // A locked database is reopened by the lock recovery; anything else is read anew.
                if (error && self->host_.recoverLockedDatabase) {
                    auto recovering = self->host_.recoverLockedDatabase(error);
                    (void)co_await std::move(recovering);
                } else if (!error && self->host_.reopenDatabase) {
                    auto reopening = self->host_.reopenDatabase();
                    co_await std::move(reopening);
                }
            } catch (const std::exception& e) {
                failed = true;
                debugLog(std::string("Reloading the database failed: ") + e.what());
            }
            if (!alive.lock()) {
                co_return;
            }
            self->container_.invalidate(notes::activeThoughtsProvider);
            self->container_.invalidate(notes::riversStreamProvider);
            if (failed) {
                self->snackbar(toast("Recovery didn't finish. Please try again.", true));
            }
            self->recovering_ = false;
            self->refreshBody();
        }(this, alive, error),
        "retry database load");
}

void HomeScreen::recoverDatabase() {
    if (recovering_ || !host_.wipeDatabase) {
        return;
    }
    const bool cloud = host_.cloudSyncAllowed && host_.cloudSyncAllowed();
    if (!confirmDatabaseRecovery(*this, cloud)) {
        return;  // nothing happens without a yes
    }
    runRecovery();
}

void HomeScreen::runRecovery() {
    if (recovering_ || !host_.wipeDatabase) {
        return;
    }
    // Held here: the state outlives this screen, so a recovery that goes on after the screen
    // went still ends in a state the next screen (or the progress dialog) can show.
    std::shared_ptr<cloud_sync::DbRecoveryNotifier> recovery =
        container_.notifier(cloud_sync::dbRecoveryStateProvider);
    recovering_ = true;
    refreshBody();
    std::weak_ptr<bool> alive = alive_;
    spawn(
        [](HomeScreen* self, std::weak_ptr<bool> alive,
           std::shared_ptr<cloud_sync::DbRecoveryNotifier> recovery, HomeHost host) -> Task<void> {
            std::optional<std::string> failure;
            bool synced = false;
            try {
                auto wiping = host.wipeDatabase();
                co_await std::move(wiping);
                if (!alive.lock()) {
                    co_return;
                }
                self->container_.invalidate(notes::activeThoughtsProvider);
                self->container_.invalidate(notes::riversStreamProvider);
                recovery->setPhase(cloud_sync::DbRecoveryPhase::resyncing);
                if (host.resyncAfterWipe) {
                    auto syncing = host.resyncAfterWipe();
                    synced = co_await std::move(syncing);
                }
                if (!alive.lock()) {
                    co_return;
                }
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                debugLog("Database recovery failed", {}, error);
                // The wipe reports its own failure with its own frames: those are the ones that
                // say where it stopped, so they stay.
                const cloud_sync::DbRecoveryState& now = recovery->state();
                failure = now.phase == cloud_sync::DbRecoveryPhase::failed && now.error
                              ? *now.error
                              : describeError(error) + "\n\n" + captureStackTrace().text();
            }
            if (failure) {
                recovery->fail(*failure);
            } else if (synced) {
                recovery->succeed("Recovery complete", "Re-synced from the cloud.");
            } else {
                recovery->succeed("Local database cleared",
                                  "Sync did not run. You can sync from Settings.");
            }
            if (!alive.lock()) {
                co_return;
            }
            if (failure) {
                // The queries may point at a database the failed step closed.
                self->container_.invalidate(notes::activeThoughtsProvider);
                self->container_.invalidate(notes::riversStreamProvider);
            }
            self->recovering_ = false;
            self->refreshBody();
            self->snackbar(
                failure  ? toast("Recovery didn't finish. Please try again.", true)
                : synced ? toast("Local database cleared and re-synced from cloud.")
                         : toast("Local database cleared. Please run sync from Settings.", true));
        }(this, alive, std::move(recovery), host_),
        "recover database");
}

}  // namespace kestrova::home
