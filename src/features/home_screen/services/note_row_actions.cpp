/*
 * Each action awaits one repository write and then reports through a toast, asking the host first
 * whether toasts can be shown; an Undo asks again when it finishes. A failed write ends in the
 * catch block, so its exception does not reach the caller. Archive also drives the host's
 * pending-exit mark, which is set before the write and cleared on the paths where the note stays
 * or returns.
 */
#include "features/home_screen/services/note_row_actions.h"

#include <chrono>

namespace kestrova::notes {

namespace {

BulkToast message(std::string text, std::string icon) {
    BulkToast toast{std::move(text), false, std::move(icon)};
    toast.duration = std::chrono::seconds(3);
    return toast;
}

BulkToast failure(std::string text) {
    BulkToast toast{std::move(text), true, "error"};
    toast.duration = std::chrono::seconds(3);
    return toast;
}

}  // namespace

Task<void> archiveThoughtWithUndo(ThoughtsRepository& repository, BulkActionHost& host,
                                  std::int64_t id) {
    host.markPendingArchiveExit(id, true);
    try {
        auto writing = repository.archiveThought(id);
        co_await std::move(writing);
    } catch (...) {
        host.markPendingArchiveExit(id, false);
        if (host.canShowToasts()) {
            host.showToast(failure("Unable to archive note"));
        }
        co_return;
    }
    // A successful write leaves the mark set. Without toasts there is nothing to carry an Undo, so
    // the action ends here.
    if (!host.canShowToasts()) {
        co_return;
    }
    BulkToast toast = message("Note archived", "archive_outlined");
    toast.actionLabel = "Undo";
    BulkActionHost* hostPtr = &host;
    // The repository is held by reference and the host by pointer, so both must outlive the
    // toast's action; the id is copied.
    toast.onAction = [&repository, hostPtr, id]() -> Task<void> {
        try {
            auto undoing = repository.unarchiveThought(id);
            co_await std::move(undoing);
        } catch (...) {
            if (hostPtr->canShowToasts()) {
                hostPtr->showToast(failure("Unable to undo archive"));
            }
            co_return;
        }
        // Cleared only once the note is unarchived: after a failed undo it is still archived, so
        // its mark stays.
        hostPtr->markPendingArchiveExit(id, false);
        if (hostPtr->canShowToasts()) {
            hostPtr->showToast(message("Archive undone", "archive_outlined"));
        }
    };
    host.showToast(std::move(toast));
}

Task<void> pinThoughtWithUndo(ThoughtsRepository& repository, BulkActionHost& host,
                              std::int64_t id) {
    try {
        auto writing = repository.pinThought(id);
        co_await std::move(writing);
    } catch (...) {
        if (host.canShowToasts()) {
            host.showToast(failure("Unable to pin note"));
        }
        co_return;
    }
    if (!host.canShowToasts()) {
        co_return;
    }
    BulkToast toast = message("Thought pinned.", "push_pin");
    toast.actionLabel = "Undo";
    BulkActionHost* hostPtr = &host;
    // Success ends without a toast; unlike archive, there is no host mark to restore.
    toast.onAction = [&repository, hostPtr, id]() -> Task<void> {
        try {
            auto undoing = repository.unpinThought(id);
            co_await std::move(undoing);
        } catch (...) {
            if (hostPtr->canShowToasts()) {
                hostPtr->showToast(failure("Unable to undo pin"));
            }
        }
    };
    host.showToast(std::move(toast));
}

Task<void> unpinThoughtQuietly(ThoughtsRepository& repository, BulkActionHost& host,
                               std::int64_t id) {
    try {
        auto writing = repository.unpinThought(id);
        co_await std::move(writing);
    } catch (...) {
        if (host.canShowToasts()) {
            host.showToast(failure("Unable to unpin note"));
        }
        co_return;
    }
    if (host.canShowToasts()) {
        host.showToast(message("Thought unpinned.", "push_pin_outlined"));
    }
}

}  // namespace kestrova::notes
