// What the sync import needs of the note editor: whether a note is being edited, the draft store
// that receives the cloud version of such a note, clearing the draft of a note sync overwrote,
// and the undo history that records changes arriving by sync. The import reaches the editor only
// through this port; the app connects the editor's own stores. DatabaseSyncEditorPort is the
// stand-in that works on the database tables alone: it never merges into a draft.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/time/date_time.h"
#include "db/query/session.h"
#include "db/tables/thought_editor_history.h"

namespace kestrova::cloud_sync {

// The cloud version of a note that is open in an editor.
struct RemoteThoughtSnapshot {
    bool deleted = false;
    std::int64_t version = 1;
    DateTime updatedAt;  // UTC
    std::optional<std::string> lastWriterDeviceId;
    std::optional<std::string> title;
    std::string body;
    std::optional<std::string> bodyJson;
    std::string bodyFormat;
    std::string bodyPlaintext;
};

using HistorySnapshot = db::ThoughtEditorHistorySnapshot;

class SyncEditorPort {
  public:
    virtual ~SyncEditorPort() = default;

    // Main thread, before the import transaction: an editor shows the note or it has recent
    // unsaved edits.
    virtual bool isNoteBeingEdited(std::int64_t noteId) = 0;
    // Main thread: every note isNoteBeingEdited holds now, when the port can list them (none:
    // it cannot). With the list, a batch's notes are checked against it inside the import's own
    // job instead of in a read and a turn of the main loop before it.
    virtual std::optional<std::set<std::int64_t>> notesBeingEdited() { return std::nullopt; }

    // The rest runs on the database worker, inside the import transaction.
    // True when the note has a dirty draft, which then took the cloud version.
    virtual bool applyRemoteSnapshot(db::Session& session, const RemoteThoughtSnapshot& snapshot,
                                     std::int64_t noteId, const std::string& syncId) = 0;
    virtual void clearDraft(db::Session& session, std::int64_t noteId) = 0;
    virtual void recordCloudChange(db::Session& session, const HistorySnapshot& before,
                                   const HistorySnapshot& after, std::int64_t noteId) = 0;
    // A first undo entry, the note's text as stored, for each of these notes that has none yet.
    virtual void seedImportedNotes(db::Session& session,
                                   const std::vector<std::int64_t>& noteIds) = 0;
};

// Editing state from the process-wide editing tracker; drafts and history in their tables.
class DatabaseSyncEditorPort : public SyncEditorPort {
  public:
    bool isNoteBeingEdited(std::int64_t noteId) override;
    std::optional<std::set<std::int64_t>> notesBeingEdited() override;
    bool applyRemoteSnapshot(db::Session& session, const RemoteThoughtSnapshot& snapshot,
                             std::int64_t noteId, const std::string& syncId) override;
    void clearDraft(db::Session& session, std::int64_t noteId) override;
    void recordCloudChange(db::Session& session, const HistorySnapshot& before,
                           const HistorySnapshot& after, std::int64_t noteId) override;
    void seedImportedNotes(db::Session& session, const std::vector<std::int64_t>& noteIds) override;
};

}  // namespace kestrova::cloud_sync
