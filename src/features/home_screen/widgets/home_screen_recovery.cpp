// The database recovery actions of the home screen's loading and error views.
#include "core/async/task.h"
#include "core/log/debug_log.h"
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
    if (recovering_ || !host_.recoverDatabase) {
        return;
    }
    const bool cloud = host_.cloudSyncAllowed && host_.cloudSyncAllowed();
    if (!confirmDatabaseRecovery(*this, cloud)) {
        return;  // nothing happens without a yes
    }
    runRecovery();
}

void HomeScreen::runRecovery() {
    if (recovering_ || !host_.recoverDatabase) {
        return;
    }
    recovering_ = true;
    recovery_ = RecoveryView{};
    recovery_.phase = RecoveryView::Phase::running;
    refreshBody();
    std::weak_ptr<bool> alive = alive_;
    RecoveryProgress report = [this, alive](RecoveryStep step) {
        if (!alive.lock()) {
            return;
        }
        recovery_ = RecoveryView{.phase = RecoveryView::Phase::running,
                                 .stepIndex = step.stepIndex,
                                 .message = std::move(step.message),
                                 .detail = std::move(step.detail),
                                 .errorDetails = std::nullopt};
        refreshBody();
    };
    spawn(
        [](HomeScreen* self, std::weak_ptr<bool> alive, RecoveryProgress report) -> Task<void> {
            std::optional<std::string> failure;
            bool synced = false;
            try {
                auto recovering = self->host_.recoverDatabase(std::move(report));
                synced = co_await std::move(recovering);
            } catch (const std::exception& e) {
                failure = e.what();
                debugLog(std::string("Database recovery failed: ") + e.what());
            } catch (...) {
                failure = "";
                debugLog("Database recovery failed", {}, std::current_exception());
            }
            if (!alive.lock()) {
                co_return;
            }
            self->container_.invalidate(notes::activeThoughtsProvider);
            self->container_.invalidate(notes::riversStreamProvider);
            self->recovering_ = false;
            self->recovery_ = RecoveryView{};
            if (failure) {
                self->recovery_.phase = RecoveryView::Phase::failed;
                self->recovery_.errorDetails = failure;
            }
            self->refreshBody();
            self->snackbar(
                failure  ? toast("Recovery didn't finish. Please try again.", true)
                : synced ? toast("Local database cleared and re-synced from cloud.")
                         : toast("Local database cleared. Please run sync from Settings.", true));
        }(this, alive, std::move(report)),
        "recover database");
}

}  // namespace kestrova::home
