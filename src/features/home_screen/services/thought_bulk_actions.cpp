/*
 * Runs pin, archive and delete over a list of note ids, one awaited repository call after another,
 * and reports the outcome through the host's toasts. Each id has its own try block, so a failing
 * note is skipped while the rest go on, and the ids that succeeded are the basis for the toast's
 * count. The undo closures run after their coroutine has ended, so they carry their own data but
 * only refer to the repository and, for archive and delete, the host, which must outlive the
 * toast. Two predicates answer whether a dragged note may land on a river or on another note.
 */
#include "features/home_screen/services/thought_bulk_actions.h"

#include <memory>

namespace kestrova::notes {

std::string noteCountLabel(std::size_t count) {
    return count == 1 ? "1 note" : std::to_string(count) + " notes";
}

bool riverAcceptsThought(std::int64_t riverId, const ThoughtDragPayload& payload) {
    return payload.riverId != riverId;
}

// A dragged note that is an insight or already has an insightId is refused, and so is a target
// that has one. target.isInsight is not tested, so an insight can itself receive a note.
bool thoughtAcceptsThought(const db::Thought& target, const ThoughtDragPayload& payload) {
    return payload.thoughtId != target.id && !payload.isInsight && !payload.insightId &&
           !target.deleted && !target.archived && !target.insightId;
}

Task<void> bulkSetPinned(ThoughtsRepository& repository, BulkActionHost& host,
                         std::vector<std::int64_t> ids, bool pinned) {
    if (ids.empty()) {
        co_return;
    }
    std::vector<std::int64_t> done;
    for (const std::int64_t id : ids) {
        try {
            auto step = pinned ? repository.pinThought(id) : repository.unpinThought(id);
            co_await std::move(step);
            // Reached only if the awaited call did not throw: with three ids and a failure on the
            // second, done holds two and the toast says "2 notes pinned".
            done.push_back(id);
        } catch (...) {
        }
    }
    if (!host.canShowToasts()) {
        co_return;
    }
    const std::string verb = pinned ? "pin" : "unpin";
    if (done.empty()) {
        host.showToast({"Unable to " + verb + " " + noteCountLabel(ids.size()), true, "error"});
        co_return;
    }
    BulkToast toast{noteCountLabel(done.size()) + (pinned ? " pinned" : " unpinned"), false,
                    pinned ? "push_pin" : "push_pin_outlined", "Undo"};
    // The captures live in the closure and not in the coroutine frame, so toast.onAction has to
    // stay alive until the task it returns has finished.
    toast.onAction = [&repository, done, pinned]() -> Task<void> {
        for (const std::int64_t id : done) {
            try {
                auto step = pinned ? repository.unpinThought(id) : repository.pinThought(id);
                co_await std::move(step);
            } catch (...) {
            }
        }
    };
    host.showToast(std::move(toast));
}

Task<void> bulkArchive(ThoughtsRepository& repository, BulkActionHost& host,
                       std::vector<std::int64_t> ids) {
    if (ids.empty()) {
        co_return;
    }
    // All ids are marked before the first await. A failed archive takes its mark off again, while
    // a successful one keeps it until undo.
    for (const std::int64_t id : ids) {
        host.markPendingArchiveExit(id, true);
    }
    std::vector<std::int64_t> done;
    for (const std::int64_t id : ids) {
        try {
            auto step = repository.archiveThought(id);
            co_await std::move(step);
            done.push_back(id);
        } catch (...) {
            host.markPendingArchiveExit(id, false);
        }
    }
    // Failed ids stay selected. This comes before the toast check, so the selection is updated
    // even when no toast can be shown.
    host.removeFromSelection(done);
    if (!host.canShowToasts()) {
        co_return;
    }
    if (done.empty()) {
        host.showToast({"Unable to archive " + noteCountLabel(ids.size()), true, "error"});
        co_return;
    }
    BulkToast toast{noteCountLabel(done.size()) + " archived", false, "archive_outlined", "Undo"};
    BulkActionHost* hostPtr = &host;
    toast.onAction = [&repository, hostPtr, done]() -> Task<void> {
        std::size_t restored = 0;
        for (const std::int64_t id : done) {
            try {
                auto step = repository.unarchiveThought(id);
                co_await std::move(step);
                ++restored;
            } catch (...) {
            }
            // The mark goes even when the unarchive call threw.
            hostPtr->markPendingArchiveExit(id, false);
        }
        if (hostPtr->canShowToasts()) {
            hostPtr->showToast(restored == done.size()
                                   ? BulkToast{"Archive undone", false, "archive_outlined"}
                                   : BulkToast{"Unable to undo the whole archive", true, "error"});
        }
    };
    host.showToast(std::move(toast));
}

Task<void> bulkDelete(ThoughtsRepository& repository, BulkActionHost& host,
                      std::vector<std::int64_t> ids) {
    if (ids.empty()) {
        co_return;
    }
    bool hasInsight = false;
    // One insight is enough to choose the longer warning, so the scan stops there. A read that
    // throws counts as no insight and does not block the delete.
    for (const std::int64_t id : ids) {
        try {
            auto reading = repository.getThoughtById(id);
            const auto note = co_await std::move(reading);
            if (note && note->isInsight) {
                hasInsight = true;
                break;
            }
        } catch (...) {
        }
    }
    if (!host.canShowToasts()) {
        co_return;
    }
    auto asking = host.confirm(
        "Delete " + noteCountLabel(ids.size()) + "?",
        hasInsight ? "Delete permanently. An insight in this selection takes its sources with it. "
                     "Archive them instead if you might want them later."
                   : "Delete permanently. Archive them instead if you might want them later.");
    const std::optional<bool> answer = co_await std::move(asking);
    // An empty answer compares unequal to true, so it cancels just as false does.
    if (answer != true) {
        co_return;
    }
    std::vector<std::int64_t> done;
    // Every row each delete changes, as it was, in delete order; undo writes them back newest
    // delete first so that renumbered citations unwind in order.
    auto before = std::make_shared<std::vector<std::vector<db::Thought>>>();
    for (const std::int64_t id : ids) {
        try {
            // The rows have to be read before the delete, while they still exist. If the read
            // throws, this note is not deleted, so there is no delete without a snapshot to undo
            // it.
            auto reading = repository.rowsAffectedByDelete(id);
            std::vector<db::Thought> affected = co_await std::move(reading);
            auto step = repository.deleteThought(id);
            co_await std::move(step);
            done.push_back(id);
            before->push_back(std::move(affected));
        } catch (...) {
        }
    }
    host.removeFromSelection(done);
    if (!host.canShowToasts()) {
        co_return;
    }
    if (done.empty()) {
        host.showToast({"Unable to delete " + noteCountLabel(ids.size()), true, "error"});
        co_return;
    }
    BulkToast toast{noteCountLabel(done.size()) + " deleted", false, "delete_outline", "Undo"};
    BulkActionHost* hostPtr = &host;
    toast.onAction = [&repository, hostPtr, before]() -> Task<void> {
        bool all = true;
        for (auto it = before->rbegin(); it != before->rend(); ++it) {
            try {
                auto step = repository.restoreThoughtRows(*it);
                // The await stands on the left of && so that every restore runs; the other way
                // round, the first failure would skip all later ones.
                all = (co_await std::move(step)) && all;
            } catch (...) {
                all = false;
            }
        }
        if (hostPtr->canShowToasts()) {
            hostPtr->showToast(all ? BulkToast{"Delete undone", false, "delete_outline"}
                                   : BulkToast{"Unable to undo the whole delete", true, "error"});
        }
    };
    host.showToast(std::move(toast));
}

}  // namespace kestrova::notes
