// Notes dropped onto a note row: the dragged note (or its selected group) becomes a source of the
// target, which turns into an insight. The sources leave the list with the move's exit, the target
// shows the absorbing highlight for a moment, and a snackbar names the target (tap: open it) and
// offers Undo.
#include <glibmm/main.h>

#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "features/home_screen/services/home_absorb.h"
#include "features/home_screen/widgets/home_screen.h"
#include "notes/providers/repository_providers.h"

namespace kestrova::home {

namespace {

constexpr std::chrono::milliseconds kAbsorbSnackbar{5000};

}  // namespace

void HomeScreen::absorbInto(std::int64_t draggedId, std::int64_t targetId) {
    if (draggedId == targetId) {
        return;
    }
    // The row as the list shows it (a note of an open inline folder is not in the view's notes).
    const int row = list_.thoughtIndex(targetId);
    if (row < 0) {
        return;
    }
    const db::Thought target = *list_.data()->model.entries[row].thought;
    std::vector<std::int64_t> sources = resolveThoughtActionTargets(selection_, draggedId);
    std::erase(sources, targetId);
    if (sources.size() < 2) {
        sources = {draggedId};
    }
    absorbSources(std::move(sources), target);
}

void HomeScreen::endAbsorbHighlight(std::int64_t targetId, int afterMs) {
    absorbHighlight_.disconnect();
    absorbHighlight_ = Glib::signal_timeout().connect(
        [this, targetId] {
            if (list_.absorbTarget() == targetId) {
                list_.setAbsorbTarget(std::nullopt);
            }
            return false;
        },
        afterMs);
}

void HomeScreen::absorbSources(std::vector<std::int64_t> sources, const db::Thought& target) {
    const bool group = sources.size() > 1;
    // A newer absorb takes the highlight over; the marks go on before the first write so the
    // rows leave with the move's exit when the list changes.
    absorbHighlight_.disconnect();
    list_.setAbsorbTarget(target.id);
    markMoving(sources);
    auto repository = container_.read(notes::insightsRepositoryProvider);
    std::weak_ptr<bool> alive = alive_;
    spawn(
        [](HomeScreen* self, std::weak_ptr<bool> alive,
           std::shared_ptr<notes::InsightsRepository> repo, std::vector<std::int64_t> sources,
           std::int64_t target, std::string label, bool group) -> Task<void> {
            auto absorbing = absorbThoughts(*repo, sources, target);
            const AbsorbResult result = co_await std::move(absorbing);
            if (!alive.lock()) {
                co_return;
            }
            self->clearExitMarks(result.skipped);
            if (!result.absorbed.empty()) {
                self->container_.notifier(thoughtMultiSelectionProvider)
                    ->removeIds({result.absorbed.begin(), result.absorbed.end()});
            }
            const AbsorbSnackbar shown = absorbSnackbar(result, group);
            if (shown.isError) {
                if (self->list_.absorbTarget() == target) {
                    self->absorbHighlight_.disconnect();
                    self->list_.setAbsorbTarget(std::nullopt);
                }
            } else {
                self->endAbsorbHighlight(
                    target, result.absorbed.empty() ? kAbsorbNoopHighlightMs : kAbsorbHighlightMs);
            }
            if (shown.message.empty()) {
                co_return;
            }
            HomeSnackbar message = toast(shown.message, shown.isError);
            if (shown.offersUndo) {
                message.duration = kAbsorbSnackbar;
                message.tappableText = label;
                message.onTappableText = [self, alive, target] {
                    if (alive.lock()) {
                        self->openThought(target, true);
                    }
                };
                message.actionLabel = "Undo";
                message.onAction = [self, alive, repo, target, result, group] {
                    spawn(
                        [](HomeScreen* self, std::weak_ptr<bool> alive,
                           std::shared_ptr<notes::InsightsRepository> repo, std::int64_t target,
                           std::vector<std::int64_t> absorbed, bool group,
                           bool created) -> Task<void> {
                            auto undoing = undoAbsorbs(*repo, target, absorbed);
                            const std::size_t undone = co_await std::move(undoing);
                            if (alive.lock()) {
                                const AbsorbSnackbar back =
                                    undoAbsorbSnackbar(undone, absorbed.size(), group, created);
                                self->snackbar(toast(back.message, back.isError));
                            }
                        }(self, alive, repo, target, result.absorbed, group, result.created),
                        "undo absorb");
                };
            }
            self->snackbar(std::move(message));
        }(this, alive, repository, std::move(sources), target.id, insightTargetLabel(target),
                                                               group),
        "absorb notes");
}

}  // namespace kestrova::home
