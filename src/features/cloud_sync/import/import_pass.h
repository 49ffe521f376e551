// One import pass over a batch of decrypted cloud rows, on the database worker inside the
// import transaction: the tables in dependency order (themes, settings, chats, folders, notes,
// then the rows that hang off notes, the raw-SQL tables and messages), each row in a savepoint
// of its own so a failed row leaves nothing half-written and the rest goes on, then the two
// link passes. The pass keeps the counters, the pass-wide caches of notes and folders by sync
// id, the links whose target had not arrived and the rows set aside until their note arrives.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "db/fts/thoughts_fts.h"
#include "db/gen/tables.h"
#include "db/query/session.h"
#include "features/cloud_sync/import/sensitive_flag_merge.h"
#include "features/cloud_sync/import/sync_editor_port.h"
#include "features/cloud_sync/models/sync_enums.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {

struct PendingLink {
    PendingLinkKind kind = PendingLinkKind::thoughtRiver;
    std::string childSyncId;
    std::string targetSyncId;
    friend bool operator==(const PendingLink&, const PendingLink&) = default;
};

struct ImportPassOptions {
    std::string deviceId;                        // this device
    std::string deviceName;                      // this device's name for people; may be empty
    std::set<std::string> forcedRowKeys;         // conflict winners, applied unconditionally
    std::set<std::int64_t> editingProtectedIds;  // local notes open in an editor
    SyncEditorPort* editor = nullptr;            // none: no drafts and no undo history
    std::map<std::string, std::int64_t> serverSeqByRowKey;
    std::int64_t batchSize = 0;  // encrypted rows of the batch, for progress
    std::function<void(std::int64_t processed)> onProgress;  // called on the worker
    std::function<DateTime()> clock = &DateTime::nowUtc;
};

struct ImportCounters {
    std::int64_t imported = 0;
    std::int64_t skipped = 0;
    std::int64_t processed = 0;
    std::int64_t lastReported = 0;
    std::int64_t failedRows = 0;
    // Local versions never uploaded that an accepted incoming row replaced, kept as new notes.
    std::int64_t conflictCopies = 0;
    // Conflicted copies another device kept, arriving here for the first time.
    std::int64_t receivedConflictCopies = 0;
    std::optional<DateTime> earliestFailedUpdatedAt;
    std::optional<std::int64_t> earliestFailedServerSeq;
};

class ImportPass {
  public:
    ImportPass(db::Session& session, const db::GeneratedTables& tables, ImportPassOptions options);

    // The transaction body; the caller holds the transaction. Throws only for faults outside
    // the per-row handling.
    void importBatch(const std::vector<SyncRow>& rows);

    void recordRowFailure(const DateTime& updatedAt, const std::optional<std::string>& rowKey);
    void advanceProgress(std::int64_t by = 1);

    const ImportCounters& counters() const noexcept { return counters_; }
    const std::set<std::string>& deferredRowKeys() const noexcept { return deferredRowKeys_; }
    std::vector<PendingLink> takePendingLinks() { return std::move(pendingLinks_); }
    // Media and activity rows whose note was not stored; they are tried again later.
    std::vector<SyncRow> takeDeferredRows() { return std::move(deferredRows_); }

  private:
    using Importer = void (ImportPass::*)(const SyncRow&);

    // Runs one importer in a savepoint; counts, records and advances.
    void importEach(const std::vector<const SyncRow*>& rows, Importer importer);
    bool importOne(const SyncRow& row, Importer importer);
    // A run of new notes while the batch's index waits is inserted with the connection's
    // triggers off; any other row turns them on again (`newNote` false).
    void newNoteTriggersOff(bool newNote);
    bool onlyKnownNoteTriggers();
    bool onlyKnownNoteChecks();
    // Whether the importer writes this row with one statement and nothing else.
    bool writesOneStatement(const SyncRow& row, Importer importer) const;
    void importChosen(const std::vector<const SyncRow*>& rows, Importer importer);

    // Caches (import_pass_caches.cpp).
    void fillCaches(const std::vector<SyncRow>& rows);
    std::optional<db::Thought> findThought(const std::string& syncId);
    std::optional<db::River> findRiver(const std::string& syncId);
    std::optional<std::int64_t> thoughtIdFor(const std::string& syncId);
    // Marks the note with this id, stored under `syncId`, as changed in this pass.
    void rememberThought(std::int64_t id, const std::string& syncId);
    void rememberRiver(std::int64_t id);

    // Links (import_links.cpp).
    std::optional<std::int64_t> resolveRiverParentId(const std::optional<std::string>& target,
                                                     const std::string& child,
                                                     std::optional<std::int64_t> fallback);
    std::optional<std::int64_t> resolveThoughtRiverId(const std::optional<std::string>& target,
                                                      const std::string& child,
                                                      std::optional<std::int64_t> fallback);
    std::optional<std::int64_t> resolveThoughtInsightId(const std::optional<std::string>& target,
                                                        const std::string& child,
                                                        std::optional<std::int64_t> fallback);
    void recordPendingLink(PendingLinkKind kind, const std::string& child,
                           const std::string& target);
    void relinkRiverParents(const std::vector<SyncRow>& rows);
    void relinkThoughtRivers(const std::vector<SyncRow>& rows);
    // The folder a write of this pass gave the note (none: no folder, or not known yet).
    void rememberPlacement(const std::string& syncId, std::optional<std::int64_t> riverId);

    // Importers, one file per table family.
    void importThought(const SyncRow& row);
    // A new note's INSERT: the statement's text is made once for the columns every new note
    // writes, and only the values are bound per row.
    std::int64_t insertNote(const db::ColumnMap& columns);
    void importRiver(const SyncRow& row);
    void importAiChat(const SyncRow& row);
    void importAiChatMessage(const SyncRow& row);
    void importMediaAsset(const SyncRow& row);
    void importThoughtActivity(const SyncRow& row);
    void importUserSettings(const SyncRow& row);
    void importNotificationPreferences(const SyncRow& row);
    void importNotificationOccurrence(const SyncRow& row);
    void importAiMemoryOrSkill(const SyncRow& row);
    void importAiMemoryEntry(const SyncRow& row);
    void importAiSkill(const SyncRow& row);
    void importRecapDailyMetric(const SyncRow& row);
    void importRecapCard(const SyncRow& row);
    void importCustomTheme(const SyncRow& row);
    void importCompanionFriendship(const SyncRow& row);

    // New notes of a batch enter the full-text index together (import_note_index.cpp).
    bool beginDeferredNoteIndex(std::size_t noteRows);
    void indexDeferredNotes();
    void endDeferredNoteIndex();
    // Indexes the waiting notes first when `row` may change one of them.
    void indexBeforeChanging(const SyncRow& row);

    // Whether `local`, about to be replaced or deleted by `row`, holds text this device wrote
    // that the cloud never received (and that `row` does not carry).
    bool holdsUnsyncedText(const db::Thought& local, const SyncRow& row);
    // Keeps that text as a new note beside it, recorded as the conflict's local copy.
    void keepConflictCopy(const db::Thought& local, const SyncRow& row, std::int64_t serverVersion);
    bool isForced(const SyncRow& row) const;
    void deferRow(const SyncRow& row);
    void writeSensitiveFlag(std::string_view table, std::int64_t id, const SensitiveState& state);
    RowWriteStamp stampFor(const SensitiveFlagMerge& merge, const SyncRow& row) const;

    db::Session& session_;
    const db::GeneratedTables& tables_;
    ImportPassOptions options_;
    ImportCounters counters_;

    std::set<std::string> thoughtSyncIds_;  // what the caches cover
    std::set<std::string> riverSyncIds_;
    std::map<std::string, db::Thought> thoughtsBySyncId_;
    std::set<std::int64_t> staleThoughtIds_;  // entries to read again before use
    bool deferringNoteIndex_ = false;
    std::set<std::int64_t> unindexedNoteIds_;     // inserted while the index waits
    bool newNotesWithoutTriggers_ = false;        // the notes have no triggers but the schema's
    std::optional<db::TriggersOff> triggersOff_;  // while a run of new notes is inserted
    // The CHECK constraints of the notes' table off while a run of new notes is inserted, the
    // pass checking each insert's values against them itself (insertNote).
    class ChecksOff {
      public:
        explicit ChecksOff(db::Session& session);
        ~ChecksOff();
        ChecksOff(const ChecksOff&) = delete;
        ChecksOff& operator=(const ChecksOff&) = delete;

      private:
        db::Session& session_;
    };
    bool newNotesWithoutChecks_ = false;  // the notes' table has the schema's checks alone
    std::optional<ChecksOff> checksOff_;
    std::map<std::string, db::River> riversBySyncId_;
    std::vector<std::int64_t> pendingHistory_;    // notes inserted by this batch, to seed
    std::vector<std::string> noteInsertColumns_;  // the columns noteInsertSql_ writes
    std::string noteInsertSql_;

    // Rows whose importer took them in (inserted or accepted), for the link passes.
    std::set<std::string> acceptedRivers_;
    std::set<std::string> acceptedThoughts_;
    // The folder the note's last write of this pass gave it, by sync id: the relink after the
    // notes then need not read back a note it would leave as it is (a download that brought the
    // folders first places every new note at its insert).
    std::map<std::string, std::int64_t> placedThoughts_;

    std::vector<PendingLink> pendingLinks_;
    std::set<std::string> deferredRowKeys_;
    std::vector<SyncRow> deferredRows_;
};

// The row's bookkeeping as every importer reads it: UTC time, version at least 1, the writer
// trimmed (none when blank).
struct RowBasics {
    DateTime updatedAt;
    std::int64_t updatedMillis = 0;
    std::int64_t version = 1;
    std::optional<std::string> writer;
};
RowBasics rowBasics(const SyncRow& row);

// The sixteen table names the pass knows, in the order it lists them.
const std::vector<std::string>& knownSyncTables();

}  // namespace kestrova::cloud_sync

namespace kestrova::cloud_sync {

// The additional due lead minutes of a notification-preferences row (a list or a text of
// comma-separated numbers) as stored: no repeats, none below 0, largest first, joined by ",".
std::string encodeDueAdditionalLeadMinutes(const Json& value);

}  // namespace kestrova::cloud_sync
