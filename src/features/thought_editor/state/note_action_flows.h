// The note actions menu's flows: pin, archive with undo, restore, delete with a confirmation and
// undo, and the sensitive flag. Each calls the notes repository, then says what happened through
// the editor's toast (dropped once the editor is gone) or, for archive and delete, the app's
// toast, whose Undo still works after the editor has closed. Failures are reported, never thrown.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "db/app_database.h"
#include "features/thought_editor/state/note_actions.h"
#include "notes/repositories/task_metadata_repository.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::thought_editor {

struct EditorToast {
    std::string message{};
    bool isError = false;
    std::string icon{};  // "push_pin", "push_pin_outlined", "archive_outlined", "delete_outline"
    std::optional<std::string> actionLabel{};
    std::function<void()> onAction{};
    std::chrono::milliseconds duration{4000};
};

struct NoteActionsHost {
    // Both outlive every editor (the app's container holds them).
    notes::ThoughtsRepository* thoughts = nullptr;
    db::AppDatabase* database = nullptr;
    std::function<bool()> mounted;
    std::function<void(EditorToast)> toast;
    // The app's toast; the editor's when not given.
    std::function<void(EditorToast)> rootToast;
    // True when the user confirmed; false for Cancel or a dismissed dialog.
    std::function<Task<bool>(DeleteDialogText)> confirmDelete;
    // Closes a routed editor (a pane stays).
    std::function<void()> leaveEditor;
    std::function<bool()> sensitiveHidden;
    // Asks to show sensitive notes (the unlock) before a flag comes off; true once they are shown.
    // Without it an unmark while they are hidden does nothing.
    std::function<Task<bool>()> ensureSensitiveShown;
    // Before a mark; the step it returns runs after the flag is written and tells the user
    // (instead of the editor's own toast).
    std::function<std::function<Task<void>()>()> beginSensitiveMark;
    bool embedded = false;
    // The note list plays the archive exit for these notes.
    std::function<void(std::int64_t id, bool pending)> markPendingArchiveExit;
};

Task<void> togglePin(std::shared_ptr<NoteActionsHost> host, db::Thought note);
Task<void> archiveWithUndo(std::shared_ptr<NoteActionsHost> host, db::Thought note);
Task<void> restoreArchived(std::shared_ptr<NoteActionsHost> host, db::Thought note);
Task<void> confirmAndDelete(std::shared_ptr<NoteActionsHost> host, db::Thought note,
                            bool isSourcePane);
// An insight's source pane's "Remove": the note stops being a source of its insight (the note
// itself stays) and the pane's screen closes.
Task<void> removeAsSource(std::shared_ptr<NoteActionsHost> host, db::Thought note);
// The schedule chips' writes: "Commitment marked complete" / "Commitment reopened", and
// "Commitment updated & syncing" after any schedule change. Write failures are not caught.
Task<void> toggleCommitmentStatus(notes::TaskMetadataRepository& tasks,
                                  std::shared_ptr<NoteActionsHost> host, db::Thought note);
Task<void> updateNoteSchedule(notes::TaskMetadataRepository& tasks,
                              std::shared_ptr<NoteActionsHost> host, std::int64_t noteId,
                              notes::ScheduleUpdate change);

Task<void> toggleSensitive(std::shared_ptr<NoteActionsHost> host, db::Thought note,
                           bool inSensitiveFolder);

}  // namespace kestrova::thought_editor
