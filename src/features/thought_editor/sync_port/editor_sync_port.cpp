/*
 * Connects the sync import to the editor's tracker, draft store and undo history. The two
 * questions about editing go to the tracker, and the writing calls pass the caller's session on,
 * so their changes belong to the import's own database work. The port holds only a tracker pointer
 * and a clock, which is read anew for each entry that needs a time.
 */
#include "features/thought_editor/sync_port/editor_sync_port.h"

#include "features/thought_editor/services/thought_draft_repository.h"
#include "features/thought_editor/services/thought_editor_history_repository.h"

namespace kestrova::thought_editor {

// A null tracker selects the shared instance, so tracker_ is never null. A tracker passed in is
// not owned and must outlive the port.
EditorSyncPort::EditorSyncPort(db::ActiveThoughtEditingTracker* tracker, Clock clock)
    : tracker_(tracker != nullptr ? tracker : &db::ActiveThoughtEditingTracker::instance()),
      clock_(std::move(clock)) {}

bool EditorSyncPort::isNoteBeingEdited(std::int64_t noteId) {
    return tracker_->isEditingProtected(noteId);
}

std::optional<std::set<std::int64_t>> EditorSyncPort::notesBeingEdited() {
    return tracker_->editingProtectedIds();
}

bool EditorSyncPort::applyRemoteSnapshot(db::Session& session,
                                         const cloud_sync::RemoteThoughtSnapshot& snapshot,
                                         std::int64_t noteId, const std::string& syncId) {
    // The import and the editor each have their own snapshot type, so the fields are copied one by
    // one. A field added to both types reaches the draft only when it is also copied here.
    RemoteThoughtSnapshot remote;
    remote.deleted = snapshot.deleted;
    remote.version = snapshot.version;
    remote.updatedAt = snapshot.updatedAt;
    remote.lastWriterDeviceId = snapshot.lastWriterDeviceId;
    remote.title = snapshot.title;
    remote.body = snapshot.body;
    remote.bodyJson = snapshot.bodyJson;
    remote.bodyFormat = snapshot.bodyFormat;
    remote.bodyPlaintext = snapshot.bodyPlaintext;
    // An empty syncId means the note has none, and it is passed on as nullopt rather than as an
    // empty id.
    return ThoughtDraftRepository::recordRemoteChangeIn(
        session, remote, noteId, syncId.empty() ? std::nullopt : std::optional<std::string>(syncId),
        clock_());
}

void EditorSyncPort::clearDraft(db::Session& session, std::int64_t noteId) {
    ThoughtDraftRepository::clearDraftIn(session, noteId);
}

void EditorSyncPort::recordCloudChange(db::Session& session,
                                       const cloud_sync::HistorySnapshot& before,
                                       const cloud_sync::HistorySnapshot& after,
                                       std::int64_t noteId) {
    // A savepoint of its own: a failed entry leaves the history as it was.
    session.transaction([&](db::Session& s) {
        // The entry is written through s, the session of the inner transaction, so that it falls
        // under that savepoint.
        ThoughtEditorHistoryRepository::recordIn(s, noteId, before, after,
                                                 ThoughtEditorHistorySource::cloud, clock_());
    });
}

void EditorSyncPort::seedImportedNotes(db::Session& session,
                                       const std::vector<std::int64_t>& noteIds) {
    if (!noteIds.empty()) {
        ThoughtEditorHistoryRepository::seedStoredIn(session, noteIds, clock_());
    }
}

}  // namespace kestrova::thought_editor
