// Moving a folder into another or to the top level, with Undo back to its old place.
#include <algorithm>

#include "core/log/debug_log.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/sensitive/widgets/sensitive_prompts.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/note_lists.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::home {

// Opens folders and moves them, with the toast after a move linking the two: tapping the folder
// name there leads back into openRiver, and its Undo runs undoRiverMove. moveFolder records the
// old placement before it writes, because that record is what Undo replays. Opening may first have
// to wait for sensitive notes to be unlocked, and a refusal leaves selection and expansion
// untouched. The work runs in spawned coroutines, which check after a wait that the screen still
// exists before using it.
void HomeScreen::openRiver(std::optional<std::int64_t> river,
                           std::optional<std::int64_t> expandRiverId) {
    spawn(
        [](HomeScreen* self, std::weak_ptr<bool> alive, std::optional<std::int64_t> river,
           std::optional<std::int64_t> expand) -> Task<void> {
            // The selected folder decides whether an unlock is needed; the one to expand counts
            // only when none is to be selected. With both empty, as for Home, the unlock step is
            // skipped.
            const std::optional<std::int64_t> destination = river ? river : expand;
            // A folder that may be sensitive opens only once sensitive notes show: the toast
            // naming it may be tapped after they were hidden.
            if (destination &&
                self->container_.read(sensitive::sensitiveAccessProvider).isHidden()) {
                // Judged from the folders the list knows; one it does not know may be sensitive.
                const auto& folders = self->data_->folders;
                const bool listed = folders && std::any_of(folders->begin(), folders->end(),
                                                           [&](const db::River& r) {
                                                               return r.id == *destination;
                                                           });
                // The order of the two tests matters: listed can be true only when the folder list
                // exists, so the list is never dereferenced while null.
                if (!listed || notes::sensitiveRiverScopeOf(*folders).contains(*destination)) {
                    auto unlocking = sensitive::requestSensitiveUnlock(self->container_, *self);
                    if (!co_await std::move(unlocking) || !alive.lock()) {
                        co_return;
                    }
                }
            }
            // Tested before the selection changes: with the same folder passed for both, as the
            // toast does, selecting first would make it look already open and skip the expansion.
            if (expand && self->selectedRiver() != expand) {
                self->container_.notifier(notes::expandedRiverIdsProvider)->expand(*expand);
            }
            self->container_.notifier(notes::selectedRiverIdProvider)->select(river);
        }(this, alive_, river, expandRiverId),
        "open folder");
}

namespace {

constexpr std::chrono::milliseconds kMoveSnackbar{5000};

// Reports failure as false instead of throwing, so the caller only has to pick a toast. For
// example, folder 7 stood before 9 under parent 3: if placing it before 9 throws, a second call
// puts it under 3 with no sibling named.
Task<bool> undoRiverMove(std::shared_ptr<notes::RiversRepository> repo, std::int64_t folder,
                         RiverPlacement placement) {
    try {
        auto moving = repo->moveRiver(placement.parentRiverId, folder, placement.showInHome,
                                      placement.beforeRiverId);
        co_await std::move(moving);
        co_return true;
    } catch (const std::exception&) {
        // With no sibling recorded, the second attempt would repeat the very same request, so the
        // failure is final. The retry itself sits outside the handler because co_await is not
        // allowed inside a catch block.
        if (!placement.beforeRiverId) {
            co_return false;
        }
    }
    // The sibling it stood before may be gone: go last under the old parent instead.
    try {
        auto moving = repo->moveRiver(placement.parentRiverId, folder, placement.showInHome);
        co_await std::move(moving);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

}  // namespace

// An empty target means the top level, shown in Home. Refused and pointless moves return before
// anything is written.
void HomeScreen::moveFolder(std::int64_t folderId, std::optional<std::int64_t> target) {
    const std::vector<db::River>& folders = *data_->folders;
    const std::optional<RiverPlacement> placement = riverPlacementOf(folderId, folders);
    if (target && !canMoveRiverInto(folderId, folders, *target)) {
        snackbar(
            toast("Illegal move: a river cannot be dropped into itself or its descendants.", true));
        return;
    }
    // A top-level folder that is not shown in Home still goes through, since the move turns that
    // on. So does one whose placement is unknown, but it gets no Undo.
    if (!target && placement && !placement->parentRiverId && placement->showInHome) {
        return;  // already at the top level and in Home
    }
    std::string label = "Home";
    if (target) {
        // Fallback name for a target that the list does not contain.
        label = "river";
        for (const db::River& r : folders) {
            if (r.id == *target) {
                label = r.name;
            }
        }
    }
    auto repository = container_.read(notes::riversRepositoryProvider);
    std::weak_ptr<bool> alive = alive_;
    spawn(
        [](HomeScreen* self, std::weak_ptr<bool> alive,
           std::shared_ptr<notes::RiversRepository> repo, std::int64_t folder,
           std::optional<std::int64_t> target, std::optional<RiverPlacement> placement,
           std::string label) -> Task<void> {
            try {
                if (target) {
                    auto nesting = repo->nestRiver(*target, folder);
                    co_await std::move(nesting);
                } else {
                    auto moving = repo->moveRiver(std::nullopt, folder, true);
                    co_await std::move(moving);
                }
            } catch (const std::exception& e) {
                debugLog(std::string("Moving a folder failed: ") + e.what());
                if (alive.lock()) {
                    self->snackbar(toast(target ? "Couldn't move the river. Please try again."
                                                : "Couldn't move the river to Home. Please try "
                                                  "again.",
                                         true));
                }
                co_return;
            }
            // The move is already stored at this point; a vanished screen only loses the expansion
            // and the toast.
            if (!alive.lock()) {
                co_return;
            }
            if (target && self->selectedRiver() != target) {
                self->container_.notifier(notes::expandedRiverIdsProvider)->expand(*target);
            }
            HomeSnackbar message = toast("River moved to");
            message.duration = kMoveSnackbar;
            message.tappableText = label;
            // For a move to Home both arguments are empty, so the tap clears the selection.
            message.onTappableText = [self, alive, target] {
                if (alive.lock()) {
                    self->openRiver(target, target);
                }
            };
            if (placement) {
                message.actionLabel = "Undo";
                // Owns a share of the repository, so the undo itself can run without the screen;
                // only its result toast needs the screen alive.
                message.onAction = [self, alive, repo, folder, placement] {
                    spawn(
                        [](HomeScreen* self, std::weak_ptr<bool> alive,
                           std::shared_ptr<notes::RiversRepository> repo, std::int64_t folder,
                           RiverPlacement placement) -> Task<void> {
                            auto undoing = undoRiverMove(repo, folder, placement);
                            const bool undone = co_await std::move(undoing);
                            if (alive.lock()) {
                                self->snackbar(undone ? toast("River move undone.")
                                                      : toast("Unable to undo river move", true));
                            }
                        }(self, alive, repo, folder, *placement),
                        "undo folder move");
                };
            }
            self->snackbar(std::move(message));
        }(this, alive, repository, folderId, target, placement, label),
        "move folder");
}

}  // namespace kestrova::home
