// Pinning notes dropped on the pin line.
#include "core/log/debug_log.h"
#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "features/home_screen/widgets/home_bulk_host.h"
#include "features/home_screen/widgets/home_screen.h"
#include "notes/providers/repository_providers.h"
#include "notes/services/thought_bulk_actions.h"

namespace kestrova::home {

// Pins dropped notes, as one bulk action or as a single write. The first dropped id is resolved
// against the current selection, and that group, not the full list of ids, is what gets pinned.
// Several notes go through bulkSetPinned with a host for its messages; one note goes straight to
// the repository and is answered with a toast that offers Undo. Both run as spawned coroutines
// that can outlast the screen, so the screen is touched only after a check of alive.
void HomeScreen::pinNotes(std::vector<std::int64_t> ids) {
    if (ids.empty()) {
        return;
    }
    const std::vector<std::int64_t> group = resolveThoughtActionTargets(selection_, ids.front());
    auto repository = container_.read(notes::thoughtsRepositoryProvider);
    std::weak_ptr<bool> alive = alive_;
    if (group.size() > 1) {
        // The group is a copy, so clearing the selection here doesn't empty it.
        container_.notifier(thoughtMultiSelectionProvider)->clear();
        // The host lives as long as a toast's Undo may need it.
        auto host = std::make_shared<HomeBulkHost>(
            [this, alive](HomeSnackbar message) {
                if (alive.lock()) {
                    snackbar(std::move(message));
                }
            },
            alive);
        // The lambda captures nothing and takes all it needs as parameters: those are kept in the
        // coroutine's frame, while captures would go with the temporary lambda at the first
        // suspension.
        spawn(
            [](std::shared_ptr<notes::ThoughtsRepository> repo, std::shared_ptr<HomeBulkHost> host,
               std::vector<std::int64_t> ids) -> Task<void> {
                auto pinning = notes::bulkSetPinned(*repo, *host, std::move(ids), true);
                co_await std::move(pinning);
            }(repository, host, group),
            "pin notes");
        return;
    }
    spawn(
        [](HomeScreen* self, std::weak_ptr<bool> alive,
           std::shared_ptr<notes::ThoughtsRepository> repo, std::int64_t id) -> Task<void> {
            try {
                auto pinning = repo->pinThought(id);
                co_await std::move(pinning);
            } catch (const std::exception& e) {
                debugLog(std::string("Pinning a note failed: ") + e.what());
                if (alive.lock()) {
                    self->snackbar(toast("Couldn't pin the thought. Please try again.", true));
                }
                co_return;
            }
            // The screen may have gone while the write ran; the pin stands, only the toast is
            // dropped.
            if (!alive.lock()) {
                co_return;
            }
            HomeSnackbar message = toast("Thought pinned.");
            message.icon = "push_pin";
            message.actionLabel = "Undo";
            // Undo holds the repository itself, so it can unpin without the screen; alive is
            // needed only to report a failure.
            message.onAction = [self, alive, repo, id] {
                spawn(
                    [](HomeScreen* self, std::weak_ptr<bool> alive,
                       std::shared_ptr<notes::ThoughtsRepository> repo,
                       std::int64_t id) -> Task<void> {
                        try {
                            auto unpinning = repo->unpinThought(id);
                            co_await std::move(unpinning);
                        } catch (const std::exception&) {
                            if (alive.lock()) {
                                self->snackbar(toast("Unable to undo pin", true));
                            }
                        }
                    }(self, alive, repo, id),
                    "undo pin");
            };
            self->snackbar(std::move(message));
        }(this, alive, repository, group.front()),
        "pin note");
}

}  // namespace kestrova::home
