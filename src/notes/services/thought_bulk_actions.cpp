#include "notes/services/thought_bulk_actions.h"

#include <map>
#include <memory>

namespace kestrova::notes {

std::string noteCountLabel(std::size_t count) {
    return count == 1 ? "1 note" : std::to_string(count) + " notes";
}

bool riverAcceptsThought(std::int64_t riverId, const ThoughtDragPayload& payload) {
    return payload.riverId != riverId;
}

bool thoughtAcceptsThought(const db::Thought& target, const ThoughtDragPayload& payload) {
    return payload.thoughtId != target.id && !payload.isInsight && !payload.insightId &&
           !target.deleted && !target.archived && !target.insightId;
}

namespace {

using RowTest = bool (*)(const db::Thought&);

// The selection as stored just before the action, read once: a note the action leaves as it was
// (pinned already) is done but not counted in the toast, and its Undo leaves it alone, so the
// toast and Undo tell exactly what the action changed. A note that is gone is missing from the
// map and fails on its own.
Task<std::map<std::int64_t, db::Thought>> rowsBefore(ThoughtsRepository& repository,
                                                     const std::vector<std::int64_t>& ids) {
    try {
        auto reading = repository.getThoughtsByIds({ids.begin(), ids.end()}, true, true);
        co_return co_await std::move(reading);
    } catch (...) {
        co_return std::map<std::int64_t, db::Thought>{};
    }
}

// What one pass over the selection did: the notes written without an error, and those of them
// whose stored state the write changed.
struct BulkOutcome {
    std::vector<std::int64_t> done;
    std::vector<std::int64_t> changed;
    // The selection's rows as they were before the action.
    std::map<std::int64_t, db::Thought> before;
};

// Applies `write` to each note in order, each awaited before the next, so one note that fails
// is skipped and the rest go on.
template <typename Write>
Task<BulkOutcome> applyEach(ThoughtsRepository& repository, std::vector<std::int64_t> ids,
                            RowTest needsChange, Write write,
                            std::function<void(std::int64_t)> onFailure) {
    BulkOutcome outcome;
    outcome.before = co_await rowsBefore(repository, ids);
    const std::map<std::int64_t, db::Thought>& before = outcome.before;
    for (const std::int64_t id : ids) {
        const auto row = before.find(id);
        bool ok = row != before.end();
        if (ok) {
            try {
                auto step = write(id);
                co_await std::move(step);
            } catch (...) {
                ok = false;
            }
        }
        if (!ok) {
            if (onFailure) {
                onFailure(id);
            }
            continue;
        }
        outcome.done.push_back(id);
        if (needsChange(row->second)) {
            outcome.changed.push_back(id);
        }
    }
    co_return outcome;
}

}  // namespace

Task<void> bulkSetPinned(ThoughtsRepository& repository, BulkActionHost& host,
                         std::vector<std::int64_t> ids, bool pinned) {
    if (ids.empty()) {
        co_return;
    }
    ThoughtsRepository* repo = &repository;
    auto applying = applyEach(
        repository, ids,
        pinned ? +[](const db::Thought& r) { return !r.pinnedAt; }
               : +[](const db::Thought& r) { return !!r.pinnedAt; },
        [repo, pinned](std::int64_t id) {
            return pinned ? repo->pinThought(id) : repo->unpinThought(id);
        },
        {});
    const BulkOutcome outcome = co_await std::move(applying);
    if (!host.canShowToasts()) {
        co_return;
    }
    if (outcome.done.empty()) {
        host.showToast({std::string(pinned ? "Unable to pin " : "Unable to unpin ") +
                            noteCountLabel(ids.size()),
                        true, "error"});
        co_return;
    }
    // Counted by what changed: a selection with a note pinned already says how many the action
    // pinned. When every note was so already there is nothing to undo.
    const std::size_t told = outcome.changed.empty() ? outcome.done.size() : outcome.changed.size();
    BulkToast toast{noteCountLabel(told) + (pinned ? " pinned" : " unpinned"), false,
                    pinned ? "push_pin" : "push_pin_outlined"};
    if (outcome.changed.empty()) {
        host.showToast(std::move(toast));
        co_return;
    }
    toast.actionLabel = "Undo";
    // Undo says nothing: a note it cannot put back is skipped. An unpinned note is pinned again
    // at its old time, which is its place among the pinned notes.
    std::vector<std::pair<std::int64_t, std::optional<DateTime>>> undoes;
    for (const std::int64_t id : outcome.changed) {
        undoes.emplace_back(id, outcome.before.at(id).pinnedAt);
    }
    toast.onAction = [repo, undoes = std::move(undoes)]() -> Task<void> {
        for (const auto& [id, pinnedAt] : undoes) {
            try {
                auto step = pinnedAt ? repo->repinThoughtAt(id, *pinnedAt) : repo->unpinThought(id);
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
    for (const std::int64_t id : ids) {
        host.markPendingArchiveExit(id, true);
    }
    ThoughtsRepository* repo = &repository;
    BulkActionHost* hostPtr = &host;
    auto applying = applyEach(
        repository, ids, +[](const db::Thought& r) { return !r.archived; },
        [repo](std::int64_t id) { return repo->archiveThought(id); },
        [hostPtr](std::int64_t id) { hostPtr->markPendingArchiveExit(id, false); });
    const BulkOutcome outcome = co_await std::move(applying);
    // The notes that failed stay selected.
    host.removeFromSelection(outcome.done);
    if (!host.canShowToasts()) {
        co_return;
    }
    if (outcome.done.empty()) {
        host.showToast({"Unable to archive " + noteCountLabel(ids.size()), true, "error"});
        co_return;
    }
    const std::size_t told = outcome.changed.empty() ? outcome.done.size() : outcome.changed.size();
    BulkToast toast{noteCountLabel(told) + " archived", false, "archive_outlined"};
    if (outcome.changed.empty()) {
        host.showToast(std::move(toast));
        co_return;
    }
    toast.actionLabel = "Undo";
    toast.onAction = [repo, hostPtr, changed = outcome.changed]() -> Task<void> {
        std::size_t restored = 0;
        for (const std::int64_t id : changed) {
            try {
                auto step = repo->unarchiveThought(id);
                co_await std::move(step);
                hostPtr->markPendingArchiveExit(id, false);
                ++restored;
            } catch (...) {
            }
        }
        if (hostPtr->canShowToasts()) {
            hostPtr->showToast(restored == changed.size()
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
    if (answer != true) {
        co_return;
    }
    std::vector<std::int64_t> done;
    // Every row each delete changes, as it was, in delete order; undo writes them back newest
    // delete first so that renumbered citations unwind in order.
    auto before = std::make_shared<std::vector<std::vector<db::Thought>>>();
    for (const std::int64_t id : ids) {
        try {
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
