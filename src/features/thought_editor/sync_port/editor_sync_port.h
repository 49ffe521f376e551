// EditorSyncPort: the sync import's editor port over the editor's own stores. Whether a note is
// being edited comes from the editing tracker; a cloud version of such a note goes into its draft
// row through the draft store; cleared drafts, cloud undo entries and first entries of imported
// notes go through the draft store and the undo history. Everything but the first question runs
// inside the import's transaction on the database worker.
#pragma once

#include <functional>

#include "db/tables/active_thought_editing_tracker.h"
#include "features/cloud_sync/import/sync_editor_port.h"

namespace kestrova::thought_editor {

class EditorSyncPort final : public cloud_sync::SyncEditorPort {
  public:
    using Clock = std::function<DateTime()>;

    // The process-wide tracker unless a test gives its own.
    explicit EditorSyncPort(db::ActiveThoughtEditingTracker* tracker = nullptr,
                            Clock clock = &DateTime::now);

    bool isNoteBeingEdited(std::int64_t noteId) override;
    std::optional<std::set<std::int64_t>> notesBeingEdited() override;
    bool applyRemoteSnapshot(db::Session& session,
                             const cloud_sync::RemoteThoughtSnapshot& snapshot, std::int64_t noteId,
                             const std::string& syncId) override;
    void clearDraft(db::Session& session, std::int64_t noteId) override;
    void recordCloudChange(db::Session& session, const cloud_sync::HistorySnapshot& before,
                           const cloud_sync::HistorySnapshot& after, std::int64_t noteId) override;
    void seedImportedNotes(db::Session& session, const std::vector<std::int64_t>& noteIds) override;

  private:
    db::ActiveThoughtEditingTracker* tracker_;
    Clock clock_;
};

}  // namespace kestrova::thought_editor
