// ThoughtsRepository: the one entry point for writing notes (create, quick capture, save, delete,
// archive, pin, move, the sensitive flag) and for the reads a watched list cannot answer (a note
// by id, a link target, the backlinks of a note). Every write that changed something carries the
// synced-row bookkeeping (updated_at, version + 1, this device as writer) and ends with the
// priority-sync callback; after a title change the labels of links pointing at the note are
// rewritten 2 s later (or at once for field updates).
//
// Each write reads and writes inside one transaction on the database worker, so a save never
// overwrites an archive, move, pin or sync import that landed after the editor loaded the note.
// Main thread; the database must outlive the repository.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "core/async/timer.h"
#include "core/time/date_time.h"
#include "db/app_database.h"
#include "notes/repositories/thought_activity_repository.h"
#include "notes/services/pending_backlink_relabel_store.h"
#include "notes/services/recap_metrics_recorder.h"

namespace kestrova::notes {

struct NewThoughtFields {
    std::optional<std::string> body{};
    // The body's JSON form when the caller holds more than its markdown says (formula cells);
    // otherwise it is made from `body`. Ignored for a blank body.
    std::optional<std::string> bodyJson{};
    std::optional<DateTime> dueDate{};
    std::optional<DateTime> endDate{};
    bool isTask = false;
    std::optional<DateTime> reminderAt{};
    std::optional<std::string> reminderContext{};
    std::optional<std::int64_t> riverId{};
    std::optional<DateTime> startDate{};
};

// Runs on the worker inside the save's transaction (the editor settles its draft there).
using WithinSave = std::function<void(db::Session&, const db::Thought&)>;
// Sets a row's body, body JSON and plain text, on the database worker: a caller that holds its
// forms shared (the editor's converted forms) copies them once, into the row that is written,
// rather than into a note to hand over first. Called again should the save be repaired.
using BodyFormsInto = std::function<void(db::Thought&)>;

// The save hit a corrupt database and the single-row repair failed as well.
class DatabaseCorruptionRecoveryRequiredException : public std::runtime_error {
  public:
    DatabaseCorruptionRecoveryRequiredException(std::int64_t thoughtId,
                                                std::exception_ptr updateError,
                                                std::exception_ptr recoveryError);
    std::int64_t thoughtId;
    std::exception_ptr updateError;
    std::exception_ptr recoveryError;
};

// A content save (`updateThought`) reached a note that is deleted: nothing was written, since no
// screen shows a deleted note's text.
class ThoughtDeletedException : public std::runtime_error {
  public:
    explicit ThoughtDeletedException(std::int64_t thoughtId);
    std::int64_t thoughtId;
};

// SQLite's corruption failures (every SQLITE_CORRUPT variant, SQLITE_NOTADB), by result code.
bool isDatabaseCorruptionError(const std::exception_ptr& error);

struct LinkTarget {
    bool created = false;
    std::int64_t thoughtId = 0;
};

struct ThoughtsRepositoryOptions {
    ThoughtActivityRepository* activity = nullptr;
    RecapMetricsRecorder* recap = nullptr;
    std::function<void()> prioritySyncUpload{};
    std::shared_ptr<PendingBacklinkRelabelStore> relabelStore{};
    std::chrono::milliseconds relabelDelay = std::chrono::seconds(2);
    std::function<DateTime()> clock = [] { return DateTime::now(); };
};

class ThoughtsRepository {
  public:
    explicit ThoughtsRepository(db::AppDatabase& database, ThoughtsRepositoryOptions options = {});
    ~ThoughtsRepository();
    ThoughtsRepository(const ThoughtsRepository&) = delete;
    ThoughtsRepository& operator=(const ThoughtsRepository&) = delete;

    Task<std::int64_t> create(std::string text, NewThoughtFields fields = {});
    // The composer's capture: no body; the activity and recap bookkeeping run afterwards and
    // their failures are only logged.
    Task<std::int64_t> quickCapture(std::string text, NewThoughtFields fields = {});

    // The editor's save: title, body forms and preview from `thought`, every other column as
    // stored now. A deleted note is not written: ThoughtDeletedException. With `forms`, the
    // body forms come from it instead (`thought` need not hold them).
    Task<db::Thought> updateThought(db::Thought thought, WithinSave withinSave = {},
                                    BodyFormsInto forms = {});
    // A whole edited row. With `base` (the row as the caller read it) only the columns the caller
    // changed are written; without it, the columns that differ from the stored row.
    // `withinSave` sees the row as written (or as stored when nothing changed) inside the
    // transaction; throwing from it writes nothing.
    Task<db::Thought> updateThoughtFields(db::Thought thought,
                                          std::optional<db::Thought> base = std::nullopt,
                                          WithinSave withinSave = {});

    Task<void> deleteThought(std::int64_t id);
    Task<void> archiveThought(std::int64_t id);
    Task<void> unarchiveThought(std::int64_t id);
    Task<void> pinThought(std::int64_t id);
    Task<void> unpinThought(std::int64_t id);
    // Many notes in one transaction: all of them change or, when one fails (a missing note),
    // none does.
    Task<void> archiveThoughts(std::vector<std::int64_t> ids);
    Task<void> unarchiveThoughts(std::vector<std::int64_t> ids);
    Task<void> setThoughtsPinned(std::vector<std::int64_t> ids, bool pinned);
    // Pins the note again at the time it was pinned before: pinned notes are listed by that
    // time, so an Undo of an unpin puts the note back in its place among them.
    Task<void> repinThoughtAt(std::int64_t id, DateTime pinnedAt);
    Task<void> moveThought(std::int64_t id, std::optional<std::int64_t> riverId);
    Task<void> setThoughtSensitive(std::int64_t id, bool isSensitive);

    // The rows a delete of `id` will change, as they are now: the note, and for an insight its
    // live sources, for a source its insight and the insight's other live sources.
    Task<std::vector<db::Thought>> rowsAffectedByDelete(std::int64_t id);
    // Writes the content columns of `before` back (with fresh bookkeeping), all rows or none;
    // false when a row no longer exists.
    Task<bool> restoreThoughtRows(std::vector<db::Thought> before);

    Task<std::optional<db::Thought>> getThoughtById(std::int64_t id);
    // True for a live note with no title, no text, no draft text and no attachment (tombstoned
    // attachments count): the editor workspace drops such a note when its last tab closes. A
    // missing or deleted note is not blank, so nothing is deleted for it.
    Task<bool> isBlankThought(std::int64_t id);
    Stream<std::optional<db::Thought>> watchThoughtById(std::int64_t id);
    // The row as a label is made of it, without its long texts: the body only when the note has
    // neither title nor preview, and then its first 8,192 characters; no body JSON and no plain
    // text. Read again after each save, a 20 MB note's whole row was 70 MB each time.
    Stream<std::optional<db::Thought>> watchThoughtHeadById(std::int64_t id);
    Task<std::map<std::int64_t, db::Thought>> getThoughtsByIds(std::set<std::int64_t> ids,
                                                               bool includeSensitive,
                                                               bool includeArchived = false,
                                                               bool includeSources = true);
    Task<std::optional<db::Thought>> getThoughtBySyncId(std::string syncId);
    // An id first, then a sync id, then a title (ASCII case-insensitive, newest first).
    Task<std::optional<db::Thought>> resolveThoughtReference(std::string reference,
                                                             bool includeSensitive);
    Task<std::optional<LinkTarget>> findOrCreateLinkTarget(std::string title, bool createIfMissing,
                                                           bool includeSensitive,
                                                           std::optional<std::int64_t> riverId);
    Task<std::vector<db::Thought>> findBacklinks(db::Thought note, bool includeSensitive);
    Task<std::vector<db::Thought>> recentLinkTargets(std::set<std::int64_t> excludedIds,
                                                     bool includeSensitive, bool includeSources);
    // The newest visible, non-sensitive notes other than one, for a note picker to match.
    Task<std::vector<db::Thought>> noteLinkCandidates(std::int64_t excludedId,
                                                      std::int64_t limit = 1000);

    // Runs every pending relabel now (the shell calls it when the app goes to the background).
    Task<void> flushPendingBacklinkRelabels();
    // Cancels the relabel timers; the pending relabels stay in memory and in the store.
    void dispose();

    // Worker side of the inserts, for callers that write notes inside their own transaction.
    std::int64_t insertThought(db::Session& session, const std::string& title,
                               const NewThoughtFields& fields, const DateTime& now);
    static std::optional<db::Thought> resolveReference(db::Session& session,
                                                       const db::AppDatabase& database,
                                                       std::string_view reference,
                                                       bool includeSensitive);

    // For tests and the shell: the notes whose backlinks still wait.
    std::vector<std::int64_t> pendingRelabelIds() const;

  private:
    struct PendingRelabel {
        std::optional<std::string> label;
        std::optional<std::string> syncId;
    };
    // The row's id, title and sync id as the save read it, and the title it wrote.
    struct RelabelProbe {
        std::optional<db::Thought> before;
        std::optional<std::string> candidateTitle;
    };
    struct SaveOutcome {
        db::Thought row;
        bool written = false;
        bool titleChanged = false;
        std::string oldLabel;
    };

    Task<db::Thought> writeUpdate(std::int64_t id,
                                  std::function<db::Thought(const db::Thought&)> candidateOf,
                                  std::optional<db::Thought> base, bool deferRelabel,
                                  WithinSave withinSave);
    struct SaveChanges;
    SaveChanges changesInPlace(db::Session& s, std::int64_t id, const db::Thought& stored,
                               db::Thought& candidate) const;
    SaveChanges changesAgainstBase(const db::Thought& base, const db::Thought& stored,
                                   const db::Thought& candidate) const;
    static void noteForRelabel(RelabelProbe& probe, const db::Thought& stored,
                               const db::Thought& candidate);
    std::int64_t charsAddedBy(const SaveChanges& changes, const db::Thought& candidate) const;
    SaveOutcome saveOnWorker(db::Session& s, std::int64_t id,
                             const std::function<db::Thought(const db::Thought&)>& candidateOf,
                             const std::optional<db::Thought>& base, const WithinSave& withinSave,
                             RelabelProbe* probe = nullptr);
    std::string normalizeBodyLinks(db::Session& s, const std::string& body);
    void recordEditBookkeeping(db::Session& s, std::int64_t charsAdded, const db::Thought& row,
                               const std::optional<RecapContentDelta>& delta);
    void forceDeleteThoughtRow(db::Session& s, std::int64_t id);

    // A single-column state change guarded by `unchanged`.
    Task<void> changeState(std::int64_t id, bool missingIsNothing,
                           std::function<bool(const db::Thought&)> unchanged,
                           std::function<db::ColumnMap(const DateTime&)> columns,
                           void (RecapMetricsRecorder::*recap)(db::Session&, const db::Thought&));
    Task<void> changeStates(std::vector<std::int64_t> ids, bool missingIsNothing,
                            std::function<bool(const db::Thought&)> unchanged,
                            std::function<db::ColumnMap(const DateTime&)> columns,
                            void (RecapMetricsRecorder::*recap)(db::Session&, const db::Thought&));

    void notifyChanged();
    void queuePendingRelabel(const db::Thought& stored, const std::string& oldLabel);
    void scheduleRelabel(std::int64_t id);
    Task<void> relabelNow(db::Thought saved, std::string oldLabel);
    Task<void> runDeferredRelabel(std::int64_t id);
    // Worker side: rewrites the backlinks of `note`; true when any was written.
    // Static so that a job already queued on the worker never touches a disposed repository.
    static bool relabelBacklinks(db::Session& s, db::AppDatabase& database, const DateTime& now,
                                 const db::Thought& note,
                                 const std::optional<std::string>& oldLabel);
    void persistPending();
    void restorePending();

    db::AppDatabase& db_;
    ThoughtsRepositoryOptions options_;
    std::vector<std::pair<std::int64_t, PendingRelabel>> pending_;
    std::map<std::int64_t, Timer> timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int runningRelabels_ = 0;
};

}  // namespace kestrova::notes
