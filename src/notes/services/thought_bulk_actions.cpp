#include "notes/services/thought_bulk_actions.h"

#include <map>
#include <memory>
#include <stdexcept>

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

// The ids whose stored state differs from what the action writes, read just before it: only
// those change, so Undo puts back exactly what the action changed.
Task<std::vector<std::int64_t>> idsToChange(ThoughtsRepository& repository,
                                            const std::vector<std::int64_t>& ids,
                                            bool (*needsChange)(const db::Thought&)) {
    auto reading = repository.getThoughtsByIds({ids.begin(), ids.end()}, true, true);
    const std::map<std::int64_t, db::Thought> rows = co_await std::move(reading);
    std::vector<std::int64_t> changing;
    for (const std::int64_t id : ids) {
        const auto it = rows.find(id);
        if (it == rows.end()) {
            // A note that is gone fails the whole action rather than being skipped unseen.
            throw std::runtime_error("Note " + std::to_string(id) + " is gone");
        }
        if (needsChange(it->second)) {
            changing.push_back(id);
        }
    }
    co_return changing;
}

}  // namespace

Task<void> bulkSetPinned(ThoughtsRepository& repository, BulkActionHost& host,
                         std::vector<std::int64_t> ids, bool pinned) {
    if (ids.empty()) {
        co_return;
    }
    const std::string verb = pinned ? "pin" : "unpin";
    std::vector<std::int64_t> changing;
    try {
        auto reading = idsToChange(
            repository, ids,
            pinned ? +[](const db::Thought& r) { return !r.pinnedAt; }
                   : +[](const db::Thought& r) { return !!r.pinnedAt; });
        changing = co_await std::move(reading);
        // One transaction: all of the selection changes, or none of it.
        auto writing = repository.setThoughtsPinned(changing, pinned);
        co_await std::move(writing);
    } catch (...) {
        if (host.canShowToasts()) {
            host.showToast({"Unable to " + verb + " " + noteCountLabel(ids.size()), true, "error"});
        }
        co_return;
    }
    if (!host.canShowToasts()) {
        co_return;
    }
    BulkToast toast{noteCountLabel(ids.size()) + (pinned ? " pinned" : " unpinned"), false,
                    pinned ? "push_pin" : "push_pin_outlined", "Undo"};
    BulkActionHost* hostPtr = &host;
    toast.onAction = [&repository, hostPtr, changing, pinned, verb]() -> Task<void> {
        try {
            auto undoing = repository.setThoughtsPinned(changing, !pinned);
            co_await std::move(undoing);
        } catch (...) {
            if (hostPtr->canShowToasts()) {
                hostPtr->showToast({"Unable to undo " + verb, true, "error"});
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
    std::vector<std::int64_t> changing;
    try {
        auto reading = idsToChange(
            repository, ids, +[](const db::Thought& r) { return !r.archived; });
        changing = co_await std::move(reading);
        auto writing = repository.archiveThoughts(changing);
        co_await std::move(writing);
    } catch (...) {
        for (const std::int64_t id : ids) {
            host.markPendingArchiveExit(id, false);
        }
        if (host.canShowToasts()) {
            host.showToast({"Unable to archive " + noteCountLabel(ids.size()), true, "error"});
        }
        co_return;
    }
    host.removeFromSelection(ids);
    if (!host.canShowToasts()) {
        co_return;
    }
    BulkToast toast{noteCountLabel(ids.size()) + " archived", false, "archive_outlined", "Undo"};
    BulkActionHost* hostPtr = &host;
    toast.onAction = [&repository, hostPtr, changing]() -> Task<void> {
        bool restored = true;
        try {
            auto undoing = repository.unarchiveThoughts(changing);
            co_await std::move(undoing);
        } catch (...) {
            restored = false;
        }
        if (restored) {
            for (const std::int64_t id : changing) {
                hostPtr->markPendingArchiveExit(id, false);
            }
        }
        if (hostPtr->canShowToasts()) {
            hostPtr->showToast(restored ? BulkToast{"Archive undone", false, "archive_outlined"}
                                        : BulkToast{"Unable to undo archive", true, "error"});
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
