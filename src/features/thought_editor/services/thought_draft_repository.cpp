/*
 * Keeps a note's local draft, the base it started from and a waiting cloud version side by side in
 * one draft row. Saving, recording, merging, discarding and accepting each change that row in a
 * transaction and move its `merge_state` between "dirty", "conflict", "merged" and
 * "remote_pending". The functions whose names end in `In` work on the caller's session and can
 * join a larger transaction, while those that return a task queue their own job. The row is
 * deleted once it holds neither local edits nor a cloud version.
 */
#include "features/thought_editor/services/thought_draft_repository.h"

#include <algorithm>
#include <utility>

#include "db/tables/detail/free_table.h"
#include "db/tables/sync_metadata.h"
#include "db/tables/thought_drafts.h"

namespace kestrova::thought_editor {
namespace {

// These give the table descriptions without an `AppDatabase`, so functions that receive only a
// session can build their queries.
const db::ThoughtDraftsTable& drafts() {
    return db::detail::freeTable<db::ThoughtDraftsTable>();
}
const db::ThoughtsTable& thoughts() {
    return db::detail::freeTable<db::ThoughtsTable>();
}

std::optional<db::Thought> thoughtIn(db::Session& s, std::int64_t id) {
    return s.selectSingleOrNull(thoughts(), {.where = thoughts().id.equals(id)});
}

// Empty JSON is stored as NULL. `saveDraftIn` compares through COALESCE with '', so the two forms
// count as equal there.
std::optional<std::string> jsonOrNull(const std::string& json) {
    return json.empty() ? std::nullopt : std::optional<std::string>(json);
}

void deleteDraft(db::Session& s, std::int64_t thoughtId) {
    s.deleteWhere(drafts(), drafts().thoughtId.equals(thoughtId));
}

void updateDraft(db::Session& s, std::int64_t thoughtId, const db::ThoughtDraftsCompanion& row) {
    s.update(drafts(), row, drafts().thoughtId.equals(thoughtId));
}

// All of the cloud columns go together: if the version, the time or the deletion flag stayed set,
// `hasRemoteVersion` would still report a cloud version.
void clearRemoteColumns(db::ThoughtDraftsCompanion& row) {
    row.remoteDeleted = std::nullopt;
    row.remoteVersion = std::nullopt;
    row.remoteUpdatedAt = std::nullopt;
    row.remoteLastWriterDeviceId = std::nullopt;
    row.remoteTitle = std::nullopt;
    row.remoteBody = std::nullopt;
    row.remoteBodyJson = std::nullopt;
    row.remoteBodyFormat = std::nullopt;
    row.remoteBodyPlaintext = std::nullopt;
}

// Sets the text alone. `dirty`, `draft_revision` and `merge_state` are left to the caller, because
// a commit and a merge need different values there.
void setDraftColumns(db::ThoughtDraftsCompanion& row, const notes::ThoughtMergeSnapshot& text) {
    row.draftTitle = text.title;
    row.draftBody = text.body;
    row.draftBodyJson = text.bodyJson;
    row.draftBodyFormat = text.bodyFormat;
    row.draftBodyPlaintext = text.bodyPlaintext;
}

// Whether the note has a draft row (nullopt: none) and whether a cloud version waits in it, read
// without the row's forms.
std::optional<bool> draftHasRemoteIn(db::Session& s, std::int64_t thoughtId) {
    // The same test as `hasRemoteVersion`, written in SQL; the two must change together. IS NOT
    // NULL gives 0 or 1, so the result itself is not null.
    const std::vector<db::ResultRow> rows = s.select(
        "SELECT remote_version IS NOT NULL OR remote_updated_at IS NOT NULL OR "
        "remote_deleted IS NOT NULL AS has_remote FROM thought_drafts WHERE thought_id = ?",
        {thoughtId});
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows.front().read<bool>("has_remote");
}

// An unset text and an empty one count as the same, so a title that is NULL on one side and blank
// on the other is no change.
bool sameOrEmpty(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a.value_or("") == b.value_or("");
}

// True when the cloud version is the one the draft started from and so brings nothing new. An
// unset base version does not equal any number, and a deletion does not match.
bool remoteMatchesBase(const db::ThoughtDraft& d, const RemoteThoughtSnapshot& r) {
    return !r.deleted && d.baseVersion == r.version && sameOrEmpty(d.baseTitle, r.title) &&
           d.baseBody.value_or("") == r.body && sameOrEmpty(d.baseBodyJson, r.bodyJson) &&
           d.baseBodyFormat.value_or("") == r.bodyFormat &&
           d.baseBodyPlaintext.value_or("") == r.bodyPlaintext;
}

// The version numbers are left out on purpose of the comparison: when both sides have reached the
// same text there is nothing to merge, whatever the numbers say.
bool draftMatchesRemote(const db::ThoughtDraft& d, const RemoteThoughtSnapshot& r) {
    return !r.deleted && sameOrEmpty(d.draftTitle, r.title) &&
           sameOrEmpty(d.draftBodyJson, r.bodyJson) && d.draftBody == r.body &&
           d.draftBodyFormat == r.bodyFormat && d.draftBodyPlaintext == r.bodyPlaintext;
}

}  // namespace

ThoughtDraftRepository::ThoughtDraftRepository(db::AppDatabase& database, Clock clock)
    : db_(database), clock_(std::move(clock)) {}

std::optional<db::ThoughtDraft> ThoughtDraftRepository::draftIn(db::Session& s,
                                                                std::int64_t thoughtId) {
    std::optional<db::ThoughtDraft> draft =
        s.selectSingleOrNull(drafts(), {.where = drafts().thoughtId.equals(thoughtId)});
    // A base version without a base body marks this case. The note's text is filled into the
    // returned object only, not into the stored row, and if the note row is gone the base texts
    // stay unset.
    if (draft && draft->baseVersion && !draft->baseBody) {
        // A base kept by reference: the note row holds it (its trigger copies it into the
        // draft before the row changes).
        if (const std::optional<db::Thought> note = thoughtIn(s, thoughtId)) {
            draft->baseTitle = note->title;
            draft->baseBody = note->body;
            draft->baseBodyJson = note->bodyJson;
            draft->baseBodyFormat = note->bodyFormat;
            draft->baseBodyPlaintext = note->bodyPlaintext;
        }
    }
    return draft;
}

Task<std::optional<db::ThoughtDraft>> ThoughtDraftRepository::draftFor(std::int64_t thoughtId) {
    return db_.run([thoughtId](db::Session& s) { return draftIn(s, thoughtId); });
}

// Ends in one of three ways. Text that differs from the note is written as a dirty draft; text
// equal to the note deletes the draft row; and text equal to the note while a cloud version waits
// keeps the row, but clean. It reads first and then writes by what it read, so it belongs inside a
// transaction.
void ThoughtDraftRepository::saveDraftIn(db::Session& s, const ThoughtDraftSnapshot& snapshot,
                                         std::int64_t thoughtId,
                                         const std::optional<std::string>& thoughtSyncId,
                                         const DateTime& now) {
    // The note and the draft are compared and copied inside SQLite: a long note's forms are
    // neither read out of the row nor copied into a row object for each key's draft (8 MB of
    // copies per key of a 1 MB note).
    // The forms are bound where they lie: a copy of each for each statement was megabytes of
    // copies (and fresh pages) per key of a long note.
    using db::TextInPlace;
    // The draft row's presence and its cloud version come with the note, in one statement.
    const std::vector<db::ResultRow> notes = s.selectBound(
        "SELECT t.sync_id, t.title, t.body_format, t.body = ?1 AND t.body_plaintext = ?2 AND "
        "COALESCE(t.body_json, '') = ?3 AS same_forms, d.thought_id IS NOT NULL AS has_draft, "
        "COALESCE(d.remote_version IS NOT NULL OR d.remote_updated_at IS NOT NULL OR "
        "d.remote_deleted IS NOT NULL, 0) AS has_remote "
        "FROM thoughts AS t LEFT JOIN thought_drafts AS d ON d.thought_id = t.id WHERE t.id = ?4",
        {TextInPlace{snapshot.markdown}, TextInPlace{snapshot.plaintext},
         TextInPlace{snapshot.bodyJson}, db::SqlValue(thoughtId)});
    // The note row no longer exists, so there is nothing to hang a draft on, and a draft that
    // arrives late writes nothing.
    if (notes.empty()) {
        return;
    }
    const db::ResultRow& note = notes.front();
    const bool existing = note.read<bool>("has_draft");
    const bool hasRemote = existing && note.read<bool>("has_remote");
    // The caller's sync id wins; the note's own is used when none is given.
    const auto syncId = thoughtSyncId ? thoughtSyncId : note.readNullable<std::string>("sync_id");
    // One difference is enough to make a draft. A NULL title in the note counts as empty, so a
    // blank title in the editor is not an edit.
    const bool differs = snapshot.title != note.readNullable<std::string>("title").value_or("") ||
                         snapshot.bodyFormat != note.read<std::string>("body_format") ||
                         !note.read<bool>("same_forms");
    auto text = [](const std::optional<std::string>& v) {
        return v ? db::SqlValue(*v) : db::SqlValue(nullptr);
    };
    // The statements below are plain SQL, so the table they touch and the kind of change are
    // stated by hand. The kind must match the branch taken further down.
    const std::vector<db::TableUpdate> announced{
        {std::string(drafts().sqlName()),
         existing ? db::UpdateKind::update : db::UpdateKind::insert}};
    if (differs) {
        // The base is pinned at the first write after the row was last deleted: each base
        // column keeps its value, or takes the note's as stored now. With the note's trigger in
        // place the base's forms are the note row's own until that row changes (the trigger
        // copies them then), so a draft writes one set of forms, not two.
        const bool baseByReference = db::hasDraftBaseTrigger(s);
        // Both statements refer to these by position, so the order is fixed: ?1 is the sync id, ?2
        // to ?6 the draft, ?7 the state, ?8 the time and ?9 the note's id. A value put in the
        // middle would shift the numbers in both. The texts bound in place are the snapshot's own
        // strings, which must stay alive and unchanged until the statement has run.
        const std::vector<db::BoundValue> args{
            text(syncId),
            db::SqlValue(snapshot.title),
            TextInPlace{snapshot.markdown},
            snapshot.bodyJson.empty() ? db::BoundValue(db::SqlValue(nullptr))
                                      : db::BoundValue(TextInPlace{snapshot.bodyJson}),
            db::SqlValue(snapshot.bodyFormat),
            TextInPlace{snapshot.plaintext},
            db::SqlValue(std::string(hasRemote ? "conflict" : "dirty")),
            db::toSqlValue(now),
            db::SqlValue(thoughtId)};
        if (existing) {
            // COALESCE is what keeps the base pinned. If the draft began at version 4 and the note
            // is now at 6, `base_version` stays 4; only a NULL there takes the 6. The cloud
            // columns are not named, so a waiting cloud version survives each further edit, and ?7
            // then says "conflict".
            s.customUpdateBound(
                "UPDATE thought_drafts SET thought_sync_id = ?1, dirty = 1, "
                "draft_revision = draft_revision + 1, draft_title = ?2, draft_body = ?3, "
                "draft_body_json = ?4, draft_body_format = ?5, draft_body_plaintext = ?6, "
                "base_version = COALESCE(base_version, t.version), "
                "base_updated_at = COALESCE(base_updated_at, t.updated_at), " +
                    std::string(baseByReference
                                    ? ""
                                    : "base_title = COALESCE(base_title, t.title), "
                                      "base_body = COALESCE(base_body, t.body), "
                                      "base_body_json = COALESCE(base_body_json, t.body_json), "
                                      "base_body_format = COALESCE(base_body_format, "
                                      "t.body_format), "
                                      "base_body_plaintext = COALESCE(base_body_plaintext, "
                                      "t.body_plaintext), ") +
                    "merge_state = ?7, last_local_edit_at = ?8, updated_at = ?8 "
                    "FROM (SELECT version, updated_at, title, body, body_json, body_format, "
                    "body_plaintext FROM thoughts WHERE id = ?9) AS t WHERE thought_id = ?9",
                args, announced);
        } else {
            // INSERT from a SELECT on the note copies the base inside SQLite and inserts nothing
            // when the note is missing. With the trigger in place the five base texts are NULL
            // beside a set `base_version`, which is the shape `draftIn` recognises.
            s.customInsertBound(
                "INSERT INTO thought_drafts (thought_id, thought_sync_id, dirty, draft_revision, "
                "draft_title, draft_body, draft_body_json, draft_body_format, "
                "draft_body_plaintext, base_version, base_updated_at, base_title, base_body, "
                "base_body_json, base_body_format, base_body_plaintext, merge_state, "
                "last_local_edit_at, updated_at) "
                "SELECT ?9, ?1, 1, 1, ?2, ?3, ?4, ?5, ?6, version, updated_at, " +
                    std::string(baseByReference
                                    ? "NULL, NULL, NULL, NULL, NULL, "
                                    : "title, body, body_json, body_format, body_plaintext, ") +
                    "?7, ?8, ?8 FROM thoughts WHERE id = ?9",
                args, announced);
        }
        return;
    }
    if (!existing) {
        return;
    }
    if (!hasRemote) {
        // Typing back to the stored text ends up here: a draft equal to the note has nothing to
        // recover.
        deleteDraft(s, thoughtId);
        return;
    }
    // A cloud version still waits, so the row must stay. Only the columns set here are written:
    // the cloud columns and the base keep their values, and the row stops counting as a local
    // edit.
    db::ThoughtDraftsCompanion row;
    row.thoughtSyncId = syncId;
    row.dirty = false;
    setDraftColumns(row, {snapshot.title, snapshot.markdown, jsonOrNull(snapshot.bodyJson),
                          snapshot.bodyFormat, snapshot.plaintext});
    row.mergeState = std::string("remote_pending");
    row.updatedAt = now;
    updateDraft(s, thoughtId, row);
}

Task<void> ThoughtDraftRepository::saveDraft(ThoughtDraftSnapshot snapshot, std::int64_t thoughtId,
                                             std::optional<std::string> thoughtSyncId,
                                             std::uint64_t writer) {
    // Shared, so the job holds a pointer to the texts instead of another copy of them.
    return saveDraft(std::make_shared<const ThoughtDraftSnapshot>(std::move(snapshot)), thoughtId,
                     std::move(thoughtSyncId), writer);
}

Task<void> ThoughtDraftRepository::saveDraft(std::shared_ptr<const ThoughtDraftSnapshot> snapshot,
                                             std::int64_t thoughtId,
                                             std::optional<std::string> thoughtSyncId,
                                             std::uint64_t writer) {
    // Taken when the draft is handed over, not when the job runs, so the time spent in the queue
    // does not shift the edit time.
    const DateTime now = clock_();
    return db_.transaction(
        [snapshot = std::move(snapshot), thoughtId, thoughtSyncId, now, writer](db::Session& s) {
            // Comes before the write, so that the write carries the writer's mark.
            s.signWrites(writer);
            saveDraftIn(s, *snapshot, thoughtId, thoughtSyncId, now);
        });
}

Task<void> ThoughtDraftRepository::saveDraft(std::shared_ptr<QueuedDraft> draft,
                                             std::int64_t thoughtId,
                                             std::optional<std::string> thoughtSyncId,
                                             std::uint64_t writer) {
    const DateTime now = clock_();
    // A plain job rather than a transaction, because `start()` has to be asked first: a covered
    // draft returns before any transaction is opened. Once `start()` has handed out the forms, a
    // later `cover()` can no longer drop them, and `forms` keeps them alive until the write is
    // done.
    return db_.runStarted([draft = std::move(draft), thoughtId,
                           thoughtSyncId = std::move(thoughtSyncId), now, writer](db::Session& s) {
        const std::shared_ptr<const ThoughtDraftSnapshot> forms = draft->start();
        if (!forms) {
            return;  // a later write of the note, queued behind this one, holds its text
        }
        s.transaction([&](db::Session& inner) {
            inner.signWrites(writer);
            saveDraftIn(inner, *forms, thoughtId, thoughtSyncId, now);
        });
    });
}

// Works on the caller's session, so the note's save and the end of its draft can be one
// transaction. `saved` is the row as it was stored.
void ThoughtDraftRepository::markThoughtCommitted(db::Session& s, const db::Thought& saved,
                                                  const DateTime& now) {
    // Only whether a cloud version waits beside the draft is read: the whole row of a long
    // note's draft (its text and its base, two sets of forms) was read out for each save.
    const std::optional<bool> hasRemote = draftHasRemoteIn(s, saved.id);
    if (!hasRemote) {
        return;
    }
    // The note now holds the text and no cloud version waits, so the draft has done its work.
    if (!*hasRemote) {
        deleteDraft(s, saved.id);
        return;
    }
    // The base columns are left out on purpose of this update: `base_version` keeps telling where
    // the draft began, and `acceptRemoteChange` compares it with the note's version to notice that
    // this device has saved since.
    db::ThoughtDraftsCompanion row;
    row.thoughtSyncId = saved.syncId;
    row.dirty = false;
    setDraftColumns(
        row, {saved.title, saved.body, saved.bodyJson, saved.bodyFormat, saved.bodyPlaintext});
    row.mergeState = std::string("remote_pending");
    row.updatedAt = now;
    updateDraft(s, saved.id, row);
}

notes::WithinSave ThoughtDraftRepository::markThoughtCommittedStep() const {
    // The step captures a copy of the clock and not `this`, so it does not depend on the
    // repository's lifetime. Here the time is read when the step runs within the save.
    Clock clock = clock_;
    return [clock](db::Session& s, const db::Thought& saved) {
        markThoughtCommitted(s, saved, clock());
    };
}

Task<void> ThoughtDraftRepository::keepRemoteBesideEdits(ThoughtDraftSnapshot local,
                                                         db::Thought base,
                                                         RemoteThoughtSnapshot remote) {
    const DateTime now = clock_();
    return db_.transaction([local = std::move(local), base = std::move(base),
                            remote = std::move(remote), now](db::Session& s) {
        // The note may have gone while the job was queued; no draft row is made for it then.
        if (!thoughtIn(s, base.id)) {
            return;
        }
        const auto existing = draftIn(s, base.id);
        db::ThoughtDraft row;
        row.thoughtId = base.id;
        row.thoughtSyncId = base.syncId;
        row.dirty = true;
        // The revision goes on from the row that is replaced: 7 becomes 8, and a note without a
        // draft starts at 1.
        row.draftRevision = existing ? existing->draftRevision + 1 : 1;
        row.draftTitle = local.title;
        row.draftBody = local.markdown;
        row.draftBodyJson = jsonOrNull(local.bodyJson);
        row.draftBodyFormat = local.bodyFormat;
        row.draftBodyPlaintext = local.plaintext;
        // A dirty draft already has a base, and that one is kept, as it is the text these edits
        // started from. If the draft began at version 3 and the caller passes version 5, the base
        // stays 3. `draftIn` has filled in a base kept by reference, so its texts can be copied
        // here. A clean row's base has no edits resting on it and gives way to the caller's.
        if (existing && existing->dirty && existing->baseVersion) {
            row.baseVersion = existing->baseVersion;
            row.baseUpdatedAt = existing->baseUpdatedAt;
            row.baseTitle = existing->baseTitle;
            row.baseBody = existing->baseBody;
            row.baseBodyJson = existing->baseBodyJson;
            row.baseBodyFormat = existing->baseBodyFormat;
            row.baseBodyPlaintext = existing->baseBodyPlaintext;
        } else {
            row.baseVersion = base.version;
            row.baseUpdatedAt = base.updatedAt;
            row.baseTitle = base.title;
            row.baseBody = base.body;
            row.baseBodyJson = base.bodyJson;
            row.baseBodyFormat = base.bodyFormat;
            row.baseBodyPlaintext = base.bodyPlaintext;
        }
        // Stored even when false: a set flag is enough for `hasRemoteVersion` to find the cloud
        // version.
        row.remoteDeleted = remote.deleted;
        row.remoteVersion = remote.version;
        row.remoteUpdatedAt = remote.updatedAt;
        row.remoteLastWriterDeviceId = remote.lastWriterDeviceId;
        row.remoteTitle = remote.title;
        row.remoteBody = remote.body;
        row.remoteBodyJson = remote.bodyJson;
        row.remoteBodyFormat = remote.bodyFormat;
        row.remoteBodyPlaintext = remote.bodyPlaintext;
        row.mergeState = std::string("conflict");
        row.lastLocalEditAt = now;
        row.updatedAt = now;
        // Replaces the whole row, unlike the partial updates elsewhere. That is why the revision
        // and the base are carried over by hand above: whatever is not set in `row` does not
        // survive.
        s.insert(drafts(), row.toCompanion(), db::InsertMode::insertOrReplace);
    });
}

Task<bool> ThoughtDraftRepository::discardRemoteChange(std::int64_t thoughtId) {
    const DateTime now = clock_();
    return db_.transaction([thoughtId, now](db::Session& s) {
        const auto existing = draftIn(s, thoughtId);
        // False tells the caller that there was no cloud version to discard and nothing was
        // written.
        if (!existing || !hasRemoteVersion(*existing)) {
            return false;
        }
        // A clean row exists only for its cloud version, so without it the whole row can go.
        if (!existing->dirty) {
            deleteDraft(s, thoughtId);
            return true;
        }
        // The local edits and their base stay as they are, and the draft goes back to an ordinary
        // dirty one.
        db::ThoughtDraftsCompanion row;
        clearRemoteColumns(row);
        row.mergeState = std::string("dirty");
        row.updatedAt = now;
        updateDraft(s, thoughtId, row);
        return true;
    });
}

// False means there is no dirty draft and nothing was written. True means the draft has dealt with
// the cloud version: it was already known, was merged into the draft, or was stored beside it as a
// conflict.
bool ThoughtDraftRepository::recordRemoteChangeIn(db::Session& s,
                                                  const RemoteThoughtSnapshot& remote,
                                                  std::int64_t thoughtId,
                                                  const std::optional<std::string>& thoughtSyncId,
                                                  const DateTime& now) {
    const auto existing = draftIn(s, thoughtId);
    if (!existing || !existing->dirty) {
        return false;
    }
    // Nothing new for this draft, so the row is left untouched, and its revision does not move.
    if (remoteMatchesBase(*existing, remote) || draftMatchesRemote(*existing, remote)) {
        return true;
    }
    // A three-way merge: the base shows which side changed what, so edits on the two sides can be
    // told apart from text that neither touched.
    const notes::ThoughtMergeResult merged =
        notes::ThoughtMergeService().merge(baseSnapshotOf(*existing), localSnapshotOf(*existing),
                                           cloudSnapshotOf(remote), remote.deleted);
    db::ThoughtDraftsCompanion row;
    row.thoughtSyncId = thoughtSyncId;
    row.updatedAt = now;
    // The cloud version becomes the new base, because the draft now contains it. With a base of 3
    // and a cloud version 5, the next cloud version is merged against 5; kept at 3, the changes up
    // to 5 would look new again. The revision rises since the draft's text was rewritten, and a
    // cloud version left from an earlier conflict is cleared.
    if (merged.status == notes::ThoughtMergeStatus::merged && merged.snapshot) {
        row.dirty = true;
        row.draftRevision = existing->draftRevision + 1;
        setDraftColumns(row, *merged.snapshot);
        row.baseVersion = remote.version;
        row.baseUpdatedAt = remote.updatedAt;
        row.baseTitle = remote.title;
        row.baseBody = remote.body;
        row.baseBodyJson = remote.bodyJson;
        row.baseBodyFormat = remote.bodyFormat;
        row.baseBodyPlaintext = remote.bodyPlaintext;
        clearRemoteColumns(row);
        row.mergeState = std::string("merged");
    } else {
        // No automatic merge: only the cloud columns, the state, the sync id and the time are
        // written. Draft, base and revision stay, so `mergeRemoteIntoDraft` still has all three
        // sides to work from, and a newer cloud version simply replaces the one stored here.
        row.remoteDeleted = remote.deleted;
        row.remoteVersion = remote.version;
        row.remoteUpdatedAt = remote.updatedAt;
        row.remoteLastWriterDeviceId = remote.lastWriterDeviceId;
        row.remoteTitle = remote.title;
        row.remoteBody = remote.body;
        row.remoteBodyJson = remote.bodyJson;
        row.remoteBodyFormat = remote.bodyFormat;
        row.remoteBodyPlaintext = remote.bodyPlaintext;
        row.mergeState = std::string("conflict");
    }
    updateDraft(s, thoughtId, row);
    return true;
}

Task<bool> ThoughtDraftRepository::recordRemoteChange(RemoteThoughtSnapshot remote,
                                                      std::int64_t thoughtId,
                                                      std::optional<std::string> thoughtSyncId) {
    const DateTime now = clock_();
    return db_.transaction(
        [remote = std::move(remote), thoughtId, thoughtSyncId, now](db::Session& s) {
            return recordRemoteChangeIn(s, remote, thoughtId, thoughtSyncId, now);
        });
}

Task<std::optional<ThoughtDraftSnapshot>> ThoughtDraftRepository::mergeRemoteIntoDraft(
    std::int64_t thoughtId) {
    const DateTime now = clock_();
    return db_.transaction([thoughtId, now](db::Session& s) -> std::optional<ThoughtDraftSnapshot> {
        const auto existing = draftIn(s, thoughtId);
        // Without a cloud version there is nothing to merge, and the empty result tells the caller
        // that the draft is unchanged.
        if (!existing || !hasRemoteVersion(*existing)) {
            return std::nullopt;
        }
        const RemoteThoughtSnapshot remote = RemoteThoughtSnapshot::fromDraft(*existing);
        // Unlike `merge`, this gives back a text and no status, so there is no conflict branch to
        // handle.
        const notes::ThoughtMergeSnapshot result = notes::ThoughtMergeService().mergeKeepingBoth(
            baseSnapshotOf(*existing), localSnapshotOf(*existing), cloudSnapshotOf(remote),
            remote.deleted);
        db::ThoughtDraftsCompanion row;
        row.dirty = true;
        row.draftRevision = existing->draftRevision + 1;
        setDraftColumns(row, result);
        // The merged draft stands for both sides now, so the cloud columns must go, or the same
        // version would be offered again. The base columns are not written here.
        clearRemoteColumns(row);
        row.mergeState = std::string("merged");
        row.lastLocalEditAt = now;
        row.updatedAt = now;
        updateDraft(s, thoughtId, row);
        // Gives the caller the text just stored. An unset title or JSON becomes an empty string,
        // the reverse of what `jsonOrNull` does on the way in.
        return ThoughtDraftSnapshot{result.title.value_or(""), result.body,
                                    result.bodyJson.value_or(""), result.bodyFormat,
                                    result.bodyPlaintext};
    });
}

Task<bool> ThoughtDraftRepository::acceptRemoteChange(std::int64_t thoughtId) {
    const DateTime now = clock_();
    // Captured as a pointer for `deviceId` below, so the database must outlive the queued job.
    db::AppDatabase* database = &db_;
    return db_.transaction([thoughtId, now, database](db::Session& s) {
        const auto existing = draftIn(s, thoughtId);
        if (!existing || !hasRemoteVersion(*existing)) {
            return false;
        }
        // The draft row alone is not enough: the cloud version is written into the note's row,
        // which must still exist.
        const auto note = thoughtIn(s, thoughtId);
        if (!note) {
            return false;
        }
        const RemoteThoughtSnapshot remote = RemoteThoughtSnapshot::fromDraft(*existing);
        db::ThoughtsCompanion row;
        // When this device saved since the draft's base, the stored row (and perhaps the server)
        // is already past the cloud version: taking the cloud's number back would leave the two
        // devices on different texts under one version, so the accept becomes a local write.
        const bool localMovedOn = existing->baseVersion && note->version != *existing->baseVersion;
        if (localMovedOn) {
            // One above the larger of the two, so the result is newer than both: a note at 7 and a
            // cloud version 6 give 8, and a note at 5 with a cloud version 9 gives 10.
            row.version = std::max(note->version, remote.version) + 1;
            row.updatedAt = now;
            row.lastWriterDeviceId = db::deviceId(s, *database);
        } else {
            // The note has not moved since the base, so it takes the cloud's number, time and
            // writer and counts as that same version, not as a new edit.
            row.version = remote.version;
            row.updatedAt = remote.updatedAt;
            row.lastWriterDeviceId = remote.lastWriterDeviceId;
        }
        // A deletion only sets the flag: the row and its text stay in the table. The archive
        // fields are cleared, so the note is not both archived and deleted.
        if (remote.deleted) {
            row.archived = false;
            row.archivedAt = std::nullopt;
            row.deleted = true;
        } else {
            row.title = remote.title;
            row.body = remote.body;
            row.bodyJson = remote.bodyJson;
            row.bodyFormat = remote.bodyFormat;
            row.bodyPlaintext = remote.bodyPlaintext;
            // The preview follows the cloud title's first line, and the old preview stays when
            // that title is empty.
            row.preview = firstLineOr(remote.title, note->preview);
        }
        // Note and draft change in one transaction: if either statement fails, the note keeps its
        // old text and the draft keeps the cloud version, and the accept can be tried again.
        s.update(thoughts(), row, thoughts().id.equals(thoughtId));
        deleteDraft(s, thoughtId);
        return true;
    });
}

Task<void> ThoughtDraftRepository::clearDraft(std::int64_t thoughtId) {
    // Drops the whole row without looking at it, so a waiting cloud version goes together with the
    // local edits.
    return db_.transaction([thoughtId](db::Session& s) { deleteDraft(s, thoughtId); });
}

// For a caller that is already inside a transaction: the draft then goes, or stays, with the rest
// of that work.
void ThoughtDraftRepository::clearDraftIn(db::Session& s, std::int64_t thoughtId) {
    deleteDraft(s, thoughtId);
}

}  // namespace kestrova::thought_editor
