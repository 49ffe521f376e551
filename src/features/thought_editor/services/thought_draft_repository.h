// ThoughtDraftRepository: the only writer of `thought_drafts`, one row per note holding the
// editor's unsaved text, the version it started from (base) and a cloud version that arrived
// meanwhile. The editor writes drafts and settles them inside its saves; the sync import hands
// it cloud versions of notes being edited. Every operation runs in one transaction on the
// database worker, so a draft write never interleaves with a save or an import of the same note.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/app_database.h"
#include "document/serialization_cache.h"
#include "features/thought_editor/services/queued_draft.h"
#include "features/thought_editor/services/remote_thought_snapshot.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/services/thought_merge_service.h"

namespace kestrova::thought_editor {

class ThoughtDraftRepository {
  public:
    using Clock = std::function<DateTime()>;

    explicit ThoughtDraftRepository(db::AppDatabase& database, Clock clock = &DateTime::now);

    Task<std::optional<db::ThoughtDraft>> draftFor(std::int64_t thoughtId);

    // Writes the editor's text as the note's draft, or settles the row when the text equals the
    // stored note. A note that does not exist gets nothing. `writer` signs the write (0: none).
    Task<void> saveDraft(ThoughtDraftSnapshot snapshot, std::int64_t thoughtId,
                         std::optional<std::string> thoughtSyncId = std::nullopt,
                         std::uint64_t writer = 0);
    // The same with forms the caller keeps too (the editor's last converted forms): not copied.
    Task<void> saveDraft(std::shared_ptr<const ThoughtDraftSnapshot> snapshot,
                         std::int64_t thoughtId, std::optional<std::string> thoughtSyncId,
                         std::uint64_t writer);
    // The same, queued before this returns (not once awaited), as a draft that a later write of
    // the note may cover: it then writes nothing.
    Task<void> saveDraft(std::shared_ptr<QueuedDraft> draft, std::int64_t thoughtId,
                         std::optional<std::string> thoughtSyncId, std::uint64_t writer);

    // The step a save runs inside its own transaction: the draft is deleted, or keeps only its
    // cloud version ("remote_pending") when it has one.
    notes::WithinSave markThoughtCommittedStep() const;

    // True when a cloud version was dropped; a dirty row keeps its local text.
    Task<bool> discardRemoteChange(std::int64_t thoughtId);

    // The sync import's question for a note being edited: true when the draft protected the note
    // (merged automatically or kept as a conflict) and the import must leave its content alone.
    Task<bool> recordRemoteChange(RemoteThoughtSnapshot remote, std::int64_t thoughtId,
                                  std::optional<std::string> thoughtSyncId);
    // The editor's own answer when another version of its note was stored before its unsaved
    // text reached the draft: the text becomes the draft (on `base`, the version it was typed
    // on, unless a dirty draft has a base already) and the stored version its cloud side, for
    // the user to accept or merge once the text is saved over it.
    Task<void> keepRemoteBesideEdits(ThoughtDraftSnapshot local, db::Thought base,
                                     RemoteThoughtSnapshot remote);
    // The user's "Merge local and cloud": the local text with the cloud side's added lines.
    Task<std::optional<ThoughtDraftSnapshot>> mergeRemoteIntoDraft(std::int64_t thoughtId);
    // The user's "Accept cloud version": the note row takes the cloud version and the draft goes,
    // in one transaction. False when the row holds no cloud version or the note is gone.
    Task<bool> acceptRemoteChange(std::int64_t thoughtId);

    // Entry points under the sync import's names.
    Task<bool> applyRemoteSnapshot(RemoteThoughtSnapshot remote, std::int64_t thoughtId,
                                   std::optional<std::string> thoughtSyncId) {
        return recordRemoteChange(std::move(remote), thoughtId, std::move(thoughtSyncId));
    }
    Task<void> clearDraft(std::int64_t thoughtId);

    // Worker side, for callers that already run inside a transaction.
    static void saveDraftIn(db::Session& s, const ThoughtDraftSnapshot& snapshot,
                            std::int64_t thoughtId, const std::optional<std::string>& thoughtSyncId,
                            const DateTime& now);
    static void markThoughtCommitted(db::Session& s, const db::Thought& saved, const DateTime& now);
    static bool recordRemoteChangeIn(db::Session& s, const RemoteThoughtSnapshot& remote,
                                     std::int64_t thoughtId,
                                     const std::optional<std::string>& thoughtSyncId,
                                     const DateTime& now);
    static std::optional<db::ThoughtDraft> draftIn(db::Session& s, std::int64_t thoughtId);
    static void clearDraftIn(db::Session& s, std::int64_t thoughtId);

  private:
    db::AppDatabase& db_;
    Clock clock_;
};

}  // namespace kestrova::thought_editor
