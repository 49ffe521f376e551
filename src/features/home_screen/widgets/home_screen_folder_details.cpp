// The folder details dialog as the home screen runs it: the save (showing hidden sensitive notes
// first when a folder is unmarked, then the folder row and the landing folder, with Undo of the
// row), the delete (clearing the landing folder and the selection that named it) and the way to
// the folder's archived notes.
#include <gtkmm/window.h>

#include <chrono>
#include <variant>

#include "core/async/task.h"
#include "core/log/debug_log.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/home_screen/widgets/river_details_dialog.h"
#include "features/sensitive/widgets/sensitive_marking.h"
#include "features/sensitive/widgets/sensitive_prompts.h"
#include "notes/logic/river_colors.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::home {

namespace {

// Wraps one folder's row in a set of callbacks, hands them to a dialog and presents it; from then
// on the dialog drives the work by calling back. Save and delete run as spawned coroutines that
// may outlast the home screen, so they share ownership of the repository, hold the dialog weakly
// and test a liveness flag before using the screen. Both write to the repository before they touch
// the landing folder or the selection, so a failed write leaves those as they were. The outcome
// goes back to the dialog through finish, with a message when it failed.
constexpr std::chrono::milliseconds kSavedSnackbar{5000};

}  // namespace

void HomeScreen::openFolderDetails(std::int64_t riverId) {
    std::optional<db::River> river;
    for (const db::River& r : *data_->folders) {
        if (r.id == riverId) {
            river = r;
        }
    }
    // An id missing from the current list opens no dialog. A found row was copied, so nothing
    // below points into the list.
    if (!river) {
        return;
    }
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    // The baseline holds the colour as displayed, not the stored value, so a plan that returns the
    // colour the dialog was given counts as unchanged.
    const design::Argb oldColor = riverDisplayColor(river->id, river->colorValue);
    const notes::RiverDetails before{river->name, oldColor, river->pinnedAt.has_value(),
                                     river->isSensitive};
    auto repository = container_.read(notes::riversRepositoryProvider);
    std::weak_ptr<bool> alive = alive_;
    // The callbacks must exist before the dialog can be constructed, so they share this box, which
    // is filled right after construction. Copying a plain weak pointer here would leave them with
    // an empty one.
    auto weak = std::make_shared<std::weak_ptr<RiverDetailsDialog>>();
    RiverDetailsPorts ports;
    ports.save = [this, alive, weak, repository, riverId, before](RiverDetailsSave plan) {
        // The lambda captures nothing and takes everything as arguments: a coroutine keeps its
        // parameters in its frame, while captures would die with the temporary lambda at the first
        // suspension.
        spawn(
            [](HomeScreen* self, std::weak_ptr<bool> alive,
               std::shared_ptr<std::weak_ptr<RiverDetailsDialog>> dialog,
               std::shared_ptr<notes::RiversRepository> repo, std::int64_t id,
               notes::RiverDetails before, RiverDetailsSave plan) -> Task<void> {
                if (plan.showSensitiveFirst) {
                    bool shown = false;
                    if (alive.lock()) {
                        auto ensuring = sensitive::ensureSensitiveShown(self->container_, *self);
                        shown = co_await std::move(ensuring);
                    }
                    // Also reached when the home screen is already gone, since shown then stays
                    // false. Nothing has been written yet, so giving up here needs no rollback.
                    if (!shown) {
                        if (auto open = dialog->lock()) {
                            open->finish(false,
                                         "Show sensitive notes first to unmark this folder.");
                        }
                        co_return;
                    }
                }
                const notes::RiverDetails after{plan.name, plan.color, plan.pinned, plan.sensitive};
                // Made before the flag is written: whether the folder vanishes from view.
                std::optional<sensitive::SensitiveMarking> marking;
                // Only a change from unmarked to marked needs this; a folder that was already
                // sensitive and stays so gets no announcement.
                if (after.isSensitive && !before.isSensitive && alive.lock()) {
                    marking = sensitive::SensitiveMarking::of(self->container_, *self);
                }
                try {
                    auto saving = repo->updateRiverDetails(id, after);
                    co_await std::move(saving);
                } catch (const std::exception& e) {
                    debugLog(std::string("Saving a folder failed: ") + e.what());
                    if (auto open = dialog->lock()) {
                        open->finish(false, "Couldn't save the folder. Please try again.");
                    }
                    co_return;
                }
                // The landing choice has three states: no value leaves the landing folder alone,
                // true makes this folder the landing one, false clears it. The wait above may have
                // outlived the screen, hence the new liveness check.
                if (plan.landing && alive.lock()) {
                    auto landing = self->container_.notifier(notes::landingRiverIdProvider);
                    if (*plan.landing) {
                        landing->set(id);
                    } else {
                        landing->clear();
                    }
                }
                if (auto open = dialog->lock()) {
                    open->finish(true);
                }
                // Landing is left out because Undo restores the row only: a save that changes
                // nothing but the landing choice closes without a toast.
                const bool changed = after.name != before.name || after.color != before.color ||
                                     after.pinned != before.pinned ||
                                     after.isSensitive != before.isSensitive;
                if (marking) {
                    spawn(marking->announce(), "announce sensitive folder");
                }
                if (!changed || !alive.lock()) {
                    co_return;
                }
                HomeSnackbar message = toast("Folder saved");
                message.duration = kSavedSnackbar;
                message.actionLabel = "Undo";
                // Captures the repository and not the screen, so Undo does not depend on the
                // screen still being there. It writes back all four fields of the baseline, not
                // just the edited ones.
                message.onAction = [repo, id, before] {
                    spawn(repo->updateRiverDetails(id, before), "undo folder change");
                };
                self->snackbar(std::move(message));
            }(this, alive, weak, repository, riverId, before, std::move(plan)),
            "save folder");
    };
    ports.deleteRiver = [this, alive, weak, repository, riverId] {
        spawn(
            [](HomeScreen* self, std::weak_ptr<bool> alive,
               std::shared_ptr<std::weak_ptr<RiverDetailsDialog>> dialog,
               std::shared_ptr<notes::RiversRepository> repo, std::int64_t id) -> Task<void> {
                try {
                    auto deleting = repo->deleteRiver(id);
                    co_await std::move(deleting);
                } catch (const std::exception& e) {
                    debugLog(std::string("Deleting a folder failed: ") + e.what());
                    if (auto open = dialog->lock()) {
                        open->finish(false, "Couldn't delete the folder. Please try again.");
                    }
                    co_return;
                }
                if (alive.lock()) {
                    const auto landing = self->container_.read(notes::landingRiverIdProvider);
                    // If the landing folder has no value to read, the pointer is null and the
                    // setting is left alone.
                    if (const auto* value = landing.valueOrNull(); value && *value == id) {
                        self->container_.notifier(notes::landingRiverIdProvider)->clear();
                    }
                    // Without this the selection would go on naming a folder that was just
                    // deleted.
                    if (self->selectedRiver() == id) {
                        self->container_.notifier(notes::selectedRiverIdProvider)
                            ->select(std::nullopt);
                    }
                }
                if (auto open = dialog->lock()) {
                    open->finish(true);
                }
            }(this, alive, weak, repository, riverId),
            "delete folder");
    };
    ports.seeArchived = [this, alive, riverId] {
        if (!alive.lock()) {
            return;
        }
        // Selected before the route is pushed, so the folder is already the current one when the
        // archive opens.
        container_.notifier(notes::selectedRiverIdProvider)->select(riverId);
        // One turn later, once the dialog is gone.
        Glib::signal_idle().connect_once([this, alive] {
            // Checked again because the screen can be destroyed between queuing this callback and
            // its run; the host may also have supplied no route handler.
            if (alive.lock() && host_.pushRoute) {
                host_.pushRoute("archive");
            }
        });
    };
    auto dialog = std::make_shared<RiverDetailsDialog>(window, container_, *river, oldColor,
                                                       std::move(ports));
    *weak = dialog;
    // The dialog owns itself while shown.
    dialog->signal_hide().connect([dialog]() mutable {
        Glib::signal_idle().connect_once([dialog]() mutable { dialog.reset(); });
    });
    dialog->present();
}

}  // namespace kestrova::home
