/*
 * Links the import to the editor's state: which notes are being edited, their drafts and their
 * history. Questions about editing go to one shared tracker, while drafts and history are written
 * through the caller's session. The main logic is in recordCloudChange, which decides which texts
 * enter the history when a cloud row replaces a note.
 */
#include "features/cloud_sync/import/sync_editor_port.h"

#include <algorithm>

#include "db/tables/active_thought_editing_tracker.h"
#include "db/tables/thought_drafts.h"

namespace kestrova::cloud_sync {
namespace {

// Compares content only, not the entry's id. sameSnapshot tests the same five fields, so a new
// content field belongs in both.
bool sameContent(const db::ThoughtEditorHistoryEntry& entry, const HistorySnapshot& snapshot) {
    return entry.title == snapshot.title && entry.body == snapshot.body &&
           entry.bodyJson == snapshot.bodyJson && entry.bodyFormat == snapshot.bodyFormat &&
           entry.bodyPlaintext == snapshot.bodyPlaintext;
}

bool sameSnapshot(const HistorySnapshot& a, const HistorySnapshot& b) {
    return a.title == b.title && a.body == b.body && a.bodyJson == b.bodyJson &&
           a.bodyFormat == b.bodyFormat && a.bodyPlaintext == b.bodyPlaintext;
}

}  // namespace

bool DatabaseSyncEditorPort::isNoteBeingEdited(std::int64_t noteId) {
    return db::ActiveThoughtEditingTracker::instance().isEditingProtected(noteId);
}

std::optional<std::set<std::int64_t>> DatabaseSyncEditorPort::notesBeingEdited() {
    return db::ActiveThoughtEditingTracker::instance().editingProtectedIds();
}

bool DatabaseSyncEditorPort::applyRemoteSnapshot(db::Session&, const RemoteThoughtSnapshot&,
                                                 std::int64_t, const std::string&) {
    // Without the editor's draft store there is no draft to merge into.
    return false;
}

void DatabaseSyncEditorPort::clearDraft(db::Session& session, std::int64_t noteId) {
    db::clearThoughtDraft(session, noteId);
}

// Adds up to two entries, `before` as local and then `after` as cloud, in one transaction. With A
// in the history, before B and after C add B and C; if B is already held, only C is added. If C is
// the current entry and both snapshots equal C, nothing is added.
void DatabaseSyncEditorPort::recordCloudChange(db::Session& session, const HistorySnapshot& before,
                                               const HistorySnapshot& after, std::int64_t noteId) {
    session.transaction([&](db::Session& s) {
        const DateTime now = DateTime::nowUtc();
        // Loaded once, ahead of the writes, so the tests below see the history as it was.
        const db::ThoughtEditorHistory history = db::loadThoughtEditorHistory(s, noteId);
        // The text the cloud replaces (an offline edit that lost a conflict, say) stays one step
        // back in the history unless an entry already holds it.
        const bool beforeKept = std::any_of(
            history.entries.begin(), history.entries.end(),
            [&](const db::ThoughtEditorHistoryEntry& e) { return sameContent(e, before); });
        if (!beforeKept && !sameSnapshot(before, after)) {
            db::recordThoughtEditorHistoryEntry(s, noteId, db::ThoughtEditorHistorySource::local,
                                                before, now);
        } else if (history.entries.empty()) {
            // Reached when the history is empty and the two snapshots are equal; the local text
            // still becomes the first entry.
            db::recordThoughtEditorHistoryEntry(s, noteId, db::ThoughtEditorHistorySource::local,
                                                before, now);
        } else if (history.pointer) {
            for (const auto& entry : history.entries) {
                // Only the current entry can stop the cloud entry. The same text in an older entry
                // does not, so going back to it is recorded as a new step.
                if (entry.id == history.pointer->currentEntryId && sameContent(entry, after)) {
                    return;
                }
            }
        }
        db::recordThoughtEditorHistoryEntry(s, noteId, db::ThoughtEditorHistorySource::cloud, after,
                                            now);
    });
}

void DatabaseSyncEditorPort::seedImportedNotes(db::Session& session,
                                               const std::vector<std::int64_t>& noteIds) {
    if (!noteIds.empty()) {
        db::seedThoughtEditorHistory(session, noteIds, DateTime::nowUtc());
    }
}

}  // namespace kestrova::cloud_sync
