/*
 * Runs the editor's note actions as coroutines: each one writes through a repository, then reports
 * with a toast. The host's callbacks are optional in many places, and the editor may close during
 * an await, so flows check again before they touch it. Archive and delete finish with an undo
 * toast whose action starts a further coroutine after the flow has ended. The host is held by
 * shared pointer, but the repositories and database are borrowed and must outlive both the flows
 * and their undo actions.
 */
#include "features/thought_editor/state/note_action_flows.h"

#include <glib.h>

#include "features/thought_editor/services/note_delete_undo.h"
#include "notes/repositories/insights_repository.h"

namespace kestrova::thought_editor {
namespace {

bool mounted(const NoteActionsHost& host) {
    // A host without this callback counts as mounted.
    return !host.mounted || host.mounted();
}

void say(const NoteActionsHost& host, EditorToast toast) {
    if (mounted(host) && host.toast) {
        host.toast(std::move(toast));
    }
}

// Archive and delete messages outlive the editor: the app shows them.
std::function<void(EditorToast)> rootToastOf(const NoteActionsHost& host) {
    // Returned by value, so an undo can keep the callback without the host. Calls through it skip
    // the mounted check that say() makes.
    return host.rootToast ? host.rootToast : host.toast;
}

void logFailure(const char* what) {
    try {
        // Rethrows the exception being handled to learn its type, so this may be called only
        // inside a catch block; elsewhere the bare throw would end the program.
        throw;
    } catch (const std::exception& e) {
        g_warning("%s: %s", what, e.what());
    } catch (...) {
        g_warning("%s", what);
    }
}

Task<void> undoArchive(notes::ThoughtsRepository* thoughts, std::int64_t id,
                       std::function<void(EditorToast)> toast,
                       std::function<void(std::int64_t, bool)> pendingExit) {
    try {
        auto step = thoughts->unarchiveThought(id);
        co_await std::move(step);
    } catch (...) {
        logFailure("undoing an archive failed");
        toast({"Unable to undo archive", true, "error"});
        co_return;
    }
    // Reached only after a successful unarchive. If that failed, the note is still archived and
    // its pending exit stays marked.
    if (pendingExit) {
        pendingExit(id, false);
    }
    toast({"Archive undone", false, "archive_outlined"});
}

Task<void> undoDelete(notes::ThoughtsRepository* thoughts, db::AppDatabase* database,
                      DeletedNoteSnapshot snapshot, std::function<void(EditorToast)> toast) {
    bool restored = false;
    try {
        auto step = restoreDeletedNote(*thoughts, *database, std::move(snapshot));
        restored = co_await std::move(step);
    } catch (...) {
        logFailure("undoing a delete failed");
    }
    // A thrown error and a restore that reports false end in the same message.
    toast(restored ? EditorToast{"Delete undone", false, "delete_outline"}
                   : EditorToast{"Unable to undo delete", true, "error"});
}

}  // namespace

Task<void> togglePin(std::shared_ptr<NoteActionsHost> host, db::Thought note) {
    // The direction comes from the caller's copy of the note and is not read again, so the wording
    // below matches the write that was made.
    const bool pinned = note.pinnedAt.has_value();
    try {
        auto step =
            pinned ? host->thoughts->unpinThought(note.id) : host->thoughts->pinThought(note.id);
        co_await std::move(step);
    } catch (...) {
        logFailure("pinning failed");
        say(*host, {pinned ? "Unable to unpin note" : "Unable to pin note", true, "error"});
        co_return;
    }
    say(*host, pinned ? EditorToast{"Thought unpinned.", false, "push_pin_outlined"}
                      : EditorToast{"Thought pinned.", false, "push_pin"});
}

Task<void> archiveWithUndo(std::shared_ptr<NoteActionsHost> host, db::Thought note) {
    notes::ThoughtsRepository* thoughts = host->thoughts;
    const auto toast = rootToastOf(*host);
    const auto pendingExit = host->markPendingArchiveExit;
    // Marked before the write, so the mark is already in place when the archive takes effect. A
    // failure takes it back; after success it stays until an undo clears it.
    if (pendingExit) {
        pendingExit(note.id, true);
    }
    try {
        auto step = thoughts->archiveThought(note.id);
        co_await std::move(step);
    } catch (...) {
        logFailure("archiving failed");
        if (pendingExit) {
            pendingExit(note.id, false);
        }
        toast({"Unable to archive note", true, "error"});
        co_return;
    }
    EditorToast done{"Note archived", false, "archive_outlined", "Undo"};
    done.duration = std::chrono::seconds(3);
    // Captures copies of the callbacks and not the host, so the toast works after the editor is
    // gone and does not keep the host alive.
    done.onAction = [thoughts, id = note.id, toast, pendingExit] {
        spawn(undoArchive(thoughts, id, toast, pendingExit), "undoing an archive");
    };
    toast(std::move(done));
}

Task<void> restoreArchived(std::shared_ptr<NoteActionsHost> host, db::Thought note) {
    try {
        auto step = host->thoughts->unarchiveThought(note.id);
        co_await std::move(step);
    } catch (...) {
        logFailure("restoring failed");
        say(*host, {"Unable to restore note", true, "error"});
        co_return;
    }
    say(*host, {"Note restored to its folder", false, "archive_outlined"});
}

Task<void> confirmAndDelete(std::shared_ptr<NoteActionsHost> host, db::Thought note,
                            bool isSourcePane) {
    notes::ThoughtsRepository* thoughts = host->thoughts;
    db::AppDatabase* database = host->database;
    const auto toast = rootToastOf(*host);
    // Filled before the delete, as the rows cannot be read in their old state afterwards. It
    // serves twice: for the count in the dialog and for the undo.
    DeletedNoteSnapshot snapshot;
    try {
        // What the delete will change, read now: the dialog counts an insight's sources from it.
        auto reading = snapshotBeforeDelete(*thoughts, *database, note.id);
        snapshot = co_await std::move(reading);
    } catch (...) {
        logFailure("reading a note before its delete failed");
        say(*host,
            {note.isInsight ? "Unable to delete insight" : "Unable to delete note", true, "error"});
        co_return;
    }
    // The editor may have closed during the read; a dialog must not open for it.
    if (!mounted(*host)) {
        co_return;
    }
    // The insight's own row is among the rows, so 4 rows mean 3 sources. The check for an empty
    // snapshot keeps the unsigned subtraction from wrapping round.
    const std::size_t sources =
        note.isInsight && !snapshot.rows.empty() ? snapshot.rows.size() - 1 : 0;
    // Stays false when the host has no dialog, so nothing is deleted without a confirmation. An
    // answer that arrives after the editor has closed is dropped too.
    bool confirmed = false;
    if (host->confirmDelete) {
        auto asking = host->confirmDelete(
            deleteDialogText(isSourcePane && note.insightId.has_value(), note.isInsight, sources));
        confirmed = co_await std::move(asking);
    }
    if (!confirmed || !mounted(*host)) {
        co_return;
    }
    try {
        auto step = thoughts->deleteThought(note.id);
        co_await std::move(step);
    } catch (...) {
        logFailure("deleting failed");
        say(*host,
            {note.isInsight ? "Unable to delete insight" : "Unable to delete note", true, "error"});
        co_return;
    }
    EditorToast done{note.isInsight ? "Insight deleted" : "Note deleted", false, "delete_outline",
                     "Undo"};
    done.duration = std::chrono::seconds(3);
    done.onAction = [thoughts, database, snapshot, toast] {
        spawn(undoDelete(thoughts, database, snapshot, toast), "undoing a delete");
    };
    // Shown even if the editor closed during the delete, since this is the way to undo it; only
    // leaving the editor needs it mounted.
    toast(std::move(done));
    if (mounted(*host) && host->leaveEditor) {
        host->leaveEditor();
    }
}

Task<void> removeAsSource(std::shared_ptr<NoteActionsHost> host, db::Thought note) {
    try {
        // Lives in the coroutine's frame to the end of this block, and so outlasts the awaited
        // removal.
        notes::InsightsRepository insights(*host->database);
        auto step = insights.removeSource(note.id);
        co_await std::move(step);
    } catch (...) {
        logFailure("removing a source failed");
        say(*host, {"Unable to remove source", true, "error"});
        co_return;
    }
    if (!mounted(*host)) {
        co_return;
    }
    say(*host, {"Source removed from insight", false, "check"});
    if (host->leaveEditor) {
        host->leaveEditor();
    }
}

Task<void> toggleCommitmentStatus(notes::TaskMetadataRepository& tasks,
                                  std::shared_ptr<NoteActionsHost> host, db::Thought note) {
    // Any status other than "done" is set to "done"; only "done" goes back to "open".
    const bool wasDone = note.status == "done";
    // No catch here or in updateNoteSchedule: an error skips the success message and is left to
    // the task's machinery. `tasks` is a plain reference used after the coroutine may have been
    // suspended, so the caller must keep it alive.
    auto step = tasks.setStatus(note.id, wasDone ? "open" : "done");
    co_await std::move(step);
    say(*host, {wasDone ? "Commitment reopened" : "Commitment marked complete", false, "task"});
}

Task<void> updateNoteSchedule(notes::TaskMetadataRepository& tasks,
                              std::shared_ptr<NoteActionsHost> host, std::int64_t noteId,
                              notes::ScheduleUpdate change) {
    auto step = tasks.updateSchedule(noteId, std::move(change));
    co_await std::move(step);
    say(*host, {"Commitment updated & syncing", false, "event"});
}

Task<void> toggleSensitive(std::shared_ptr<NoteActionsHost> host, db::Thought note,
                           bool inSensitiveFolder) {
    // Read once, before any await: the choice to leave and the message's wording then rest on the
    // same answer, even if the setting changes meanwhile.
    const bool hidden = host->sensitiveHidden && host->sensitiveHidden();
    try {
        if (!note.isSensitive) {
            // Called before the write, while the function it returns runs after it. When there is
            // one, it takes the place of the plain toast below.
            std::function<Task<void>()> announce =
                host->beginSensitiveMark ? host->beginSensitiveMark() : nullptr;
            auto step = host->thoughts->setThoughtSensitive(note.id, true);
            co_await std::move(step);
            // A routed editor must not keep showing what is now hidden.
            if (hidden && mounted(*host) && !host->embedded && host->leaveEditor) {
                host->leaveEditor();
            }
            if (announce) {
                auto telling = announce();
                co_await std::move(telling);
                co_return;
            }
            // Not say(), because the editor may just have been left and the message would be
            // dropped.
            const auto toast = rootToastOf(*host);
            toast({sensitiveMarkedMessage(hidden), false, "visibility_off"});
            co_return;
        }
        // Unmarking needs the sensitive notes shown first: the user is asked to unlock, and a
        // refused unlock ends the action without a word.
        if (host->ensureSensitiveShown) {
            auto asking = host->ensureSensitiveShown();
            if (!co_await std::move(asking)) {
                co_return;
            }
        } else if (hidden) {
            // With no way to ask for an unlock, a hidden note stays marked. If sensitive notes are
            // already shown, the flow goes on to unmark it.
            co_return;
        }
        auto step = host->thoughts->setThoughtSensitive(note.id, false);
        co_await std::move(step);
    } catch (...) {
        logFailure("changing the sensitive flag failed");
        say(*host, {"Couldn't change whether this note is sensitive.", true, "error"});
        co_return;
    }
    say(*host, {sensitiveUnmarkedMessage(inSensitiveFolder), false, "visibility"});
}

}  // namespace kestrova::thought_editor
