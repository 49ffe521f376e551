// Note rows ("thoughts"): insert, newest-wins update and tombstone, with the note being edited
// protected (the cloud version goes to its draft), stale echoes of this device's own writes
// skipped, and undo-history entries for changes that arrive by sync.
#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>

#include "db/app_database.h"
#include "db/tables/row_import_helpers.h"
#include "features/cloud_sync/import/import_pass.h"
#include "features/cloud_sync/import/import_values.h"
#include "features/cloud_sync/import/sync_merge_rule.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

using db::toSqlValue;

// A null title becomes empty text, as in snapshotFromPayload, so a note without a title and one
// with an empty title look alike in the history.
HistorySnapshot snapshotOf(const db::Thought& note) {
    return {note.title.value_or(""), note.body, note.bodyJson, note.bodyFormat, note.bodyPlaintext};
}

// The defaults for format and plain text must match those in contentColumns, or the history would
// describe a text other than the one stored. With no bodyPlaintext in the row, both use the body.
HistorySnapshot snapshotFromPayload(const Json& data) {
    HistorySnapshot snapshot;
    snapshot.title = readText(data, "title").value_or("");
    snapshot.body = readText(data, "body").value_or("");
    snapshot.bodyJson = readText(data, "bodyJson");
    snapshot.bodyFormat = readText(data, "bodyFormat").value_or("markdown");
    snapshot.bodyPlaintext = readText(data, "bodyPlaintext").value_or(snapshot.body);
    return snapshot;
}

// The content columns every insert and accepted update writes.
db::ColumnMap contentColumns(const Json& data) {
    // An update writes this whole set, so a field the row lacks is reset to null or its default
    // and does not keep the local value. Folder, insight, sensitive flag, deleted mark and stamps
    // are added by the caller, because they depend on lookups and on the merge.
    db::ColumnMap c;
    const std::string body = requireText(data, "body");
    c.add("body", body);
    c.add("body_json", toSqlValue(readText(data, "bodyJson")));
    c.add("body_format", readText(data, "bodyFormat").value_or("markdown"));
    c.add("body_plaintext", readText(data, "bodyPlaintext").value_or(body));
    c.add("title", toSqlValue(readText(data, "title")));
    c.add("preview", toSqlValue(readText(data, "preview")));
    c.add("due_date", toSqlValue(readDate(data, "dueDate")));
    c.add("start_date", toSqlValue(readDate(data, "startDate")));
    c.add("end_date", toSqlValue(readDate(data, "endDate")));
    c.add("status", readText(data, "status").value_or("open"));
    c.add("is_task", toSqlValue(readBool(data, "isTask").value_or(false)));
    c.add("completed_at", toSqlValue(readDate(data, "completedAt")));
    c.add("reminder_at", toSqlValue(readDate(data, "reminderAt")));
    c.add("reminder_context", toSqlValue(readText(data, "reminderContext")));
    c.add("is_insight", toSqlValue(readBool(data, "isInsight").value_or(false)));
    c.add("source_quote", toSqlValue(readText(data, "sourceQuote")));
    c.add("source_citation_number", toSqlValue(readWholeNumber(data, "sourceCitationNumber")));
    c.add("source_quick_absorbed",
          toSqlValue(readBool(data, "sourceQuickAbsorbed").value_or(false)));
    c.add("absorbed_at", toSqlValue(readDate(data, "absorbedAt")));
    c.add("ingested_at", toSqlValue(readDate(data, "ingestedAt")));
    c.add("pinned_at", toSqlValue(readDate(data, "pinnedAt")));
    c.add("archived_at", toSqlValue(readDate(data, "archivedAt")));
    c.add("archived", toSqlValue(readBool(data, "archived").value_or(false)));
    return c;
}

// What a user sees of a conflicted copy in the list: the note's own title, or the start of its
// text, marked as the copy of the computer that kept it. The title travels to every device, so
// it names the computer, never "this device" (which is another one over there).
std::string conflictCopyTitle(const db::Thought& note, const std::string& deviceName) {
    std::string base = note.title.value_or("");
    // Only a blank title is replaced by text from the note. A real title is used in full, whatever
    // its length.
    if (base.find_first_not_of(" \t\r\n") == std::string::npos) {
        const std::string& text = note.bodyPlaintext.empty() ? note.body : note.bodyPlaintext;
        // Skips leading blanks and Markdown marks, then takes the rest of that line: "##
        // Shopping\nmilk" gives "Shopping". With no line break the count passed to substr is far
        // too large, and substr stops at the end of the text.
        const auto start = text.find_first_not_of(" \t\r\n#>-*");
        base = start == std::string::npos ? "" : text.substr(start, text.find('\n', start) - start);
        // The limit counts bytes, not characters. If a three-byte character fills bytes 59 to 61,
        // byte 60 is a continuation byte, so the cut moves back to 59 and the whole character is
        // left out.
        if (base.size() > 60) {
            std::size_t cut = 60;
            while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) {
                --cut;  // not inside a UTF-8 sequence
            }
            base = base.substr(0, cut) + "…";
        }
    }
    if (base.empty()) {
        base = "Untitled note";
    }
    return deviceName.empty() ? base + " (conflicted copy)"
                              : base + " (conflicted copy from " + deviceName + ")";
}

// Whether a title reads as one conflictCopyTitle made (on whichever device).
bool isConflictCopyTitle(const std::optional<std::string>& title) {
    // Goes by the wording alone, so a title typed by hand in the same form matches too. The two
    // phrases must stay in step with conflictCopyTitle, or received copies are no longer counted.
    if (!title || title->empty() || title->back() != ')') {
        return false;
    }
    const std::string& t = *title;
    return t.ends_with(" (conflicted copy)") ||
           t.rfind(" (conflicted copy from ") != std::string::npos;
}

// Whether the values meet the CHECK constraints of the notes' table (onlyKnownNoteChecks): a
// status of the three, the flags 0 or 1; a column left out takes its default, which does.
bool meetsNoteChecks(const db::ColumnMap& columns) {
    // The flags and states must match the list in onlyKnownNoteChecks, since this test stands in
    // for SQLite's own while its checks are off. It is stricter on null, which a CHECK lets
    // through: a false result only hands the insert back to SQLite.
    static constexpr std::array<std::string_view, 6> kFlags = {
        "is_task", "is_insight", "source_quick_absorbed", "archived", "is_sensitive", "deleted"};
    for (const db::ColumnWrite& write : columns) {
        if (write.column == "status") {
            const auto* status = std::get_if<std::string>(&write.value);
            if (status == nullptr ||
                (*status != "open" && *status != "done" && *status != "cancelled")) {
                return false;
            }
        } else if (std::find(kFlags.begin(), kFlags.end(), write.column) != kFlags.end()) {
            const auto* flag = std::get_if<std::int64_t>(&write.value);
            if (flag == nullptr || (*flag != 0 && *flag != 1)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Tells whether overwriting the local note would lose text that exists only on this device. A note
// that is deleted, or was last written by another device, never counts.
bool ImportPass::holdsUnsyncedText(const db::Thought& local, const SyncRow& row) {
    if (local.deleted ||
        !db::isOwnDeviceId(normalizedWriterId(local.lastWriterDeviceId), options_.deviceId)) {
        return false;
    }
    // Only title and body are compared, so a difference in, say, status alone makes no conflict
    // copy. A row without a body counts as equal to the local body. A tombstone skips the
    // comparison, because it takes the text away whatever it carries.
    if (!row.deleted && readText(row.data, "body").value_or(local.body) == local.body &&
        readText(row.data, "title").value_or("") == local.title.value_or("")) {
        return false;  // the incoming version says the same
    }
    // Still queued for upload, or changed after the last upload this device recorded.
    const auto rows = session_.select(
        "SELECT EXISTS (SELECT 1 FROM sync_outbox WHERE table_name = 'thoughts' AND row_id = ?) "
        "OR NOT EXISTS (SELECT 1 FROM sync_metadata WHERE last_upload_at IS NOT NULL AND "
        "last_upload_at >= ?)",
        {toSqlValue(row.rowId), toSqlValue(local.updatedAt)});
    // Example: a note changed at 10:05 with the last upload at 10:00 gives true. With an upload at
    // 10:10 and no queue entry it gives false. A device with no recorded upload gives true.
    return !rows.empty() && std::get<std::int64_t>(rows.front().value(0)) != 0;
}

// Stores the local text as a separate note with its own sync id, version 1 and this device as
// writer, so the incoming row can then take over the original. The local argument must hold the
// note as it was before that write.
void ImportPass::keepConflictCopy(const db::Thought& local, const SyncRow& row,
                                  std::int64_t serverVersion) {
    const std::string copyId = db::AppDatabase::generateUuid();
    const DateTime now = options_.clock();
    db::ColumnMap c;
    c.add("body", local.body);
    c.add("body_json", toSqlValue(local.bodyJson));
    c.add("body_format", local.bodyFormat);
    c.add("body_plaintext", local.bodyPlaintext);
    c.add("title", conflictCopyTitle(local, options_.deviceName));
    // No preview: the list labels a row by its preview first, and the original's would make the
    // copy look like the original; without one the row shows the copy's title.
    c.add("preview", toSqlValue(std::optional<std::string>()));
    c.add("status", local.status);
    c.add("is_task", toSqlValue(local.isTask));
    // The copy is an ordinary note in the same folder: it is neither an insight nor archived, and
    // dates such as the due date and reminder are not carried over.
    c.add("is_insight", toSqlValue(false));
    c.add("archived", toSqlValue(false));
    c.add("created_at", toSqlValue(now));
    c.add("updated_at", toSqlValue(now));
    c.add("river_id", toSqlValue(local.riverId));
    // A protected note's copy is as protected as the note.
    c.add("is_sensitive", toSqlValue(local.isSensitive));
    c.add("sensitive_changed_at", toSqlValue(local.sensitiveChangedAt));
    c.add("sync_id", copyId);
    c.add("version", std::int64_t{1});
    c.add("last_writer_device_id", options_.deviceId);
    c.add("deleted", toSqlValue(false));
    const std::int64_t id = session_.insert(tables_.thoughts(), c);
    // With the index's insert trigger dropped, nothing else would put the copy into the search
    // index. Queued here, it is written with the other new notes.
    if (deferringNoteIndex_) {
        unindexedNoteIds_.insert(id);
    }
    rememberThought(id, copyId);
    // The event ties the original's sync id and the server version to the copy. If it clashes with
    // a unique key it is skipped, and the import goes on.
    session_.customUpdate(
        "INSERT OR IGNORE INTO sync_conflict_events (table_name, row_id, server_row_version, "
        "local_copy_sync_id, created_at) VALUES ('thoughts', ?, ?, ?, ?)",
        {toSqlValue(row.rowId), toSqlValue(serverVersion), toSqlValue(copyId), toSqlValue(now)},
        {db::TableUpdate{"sync_conflict_events", db::UpdateKind::insert}});
    ++counters_.conflictCopies;
}

// Does the work of a plain session insert but keeps the SQL text between calls, which pays off
// when many notes with the same columns arrive in a row. Anything out of the ordinary goes to
// session_.insert.
std::int64_t ImportPass::insertNote(const db::ColumnMap& columns) {
    const db::TableInfo& table = tables_.thoughts();
    // The cached statement binds plain values only; a column given as an SQL expression cannot be
    // passed as an argument.
    const bool plain = std::none_of(columns.begin(), columns.end(), [](const db::ColumnWrite& w) {
        return w.expression.has_value();
    });
    // Must come before both insert paths below: while checksOff_ is held, SQLite would accept a
    // bad status or flag without complaint.
    if (checksOff_ && (!plain || !meetsNoteChecks(columns))) {
        checksOff_.reset();  // SQLite checks this insert itself and fails it as before
    }
    if (!plain || !table.validateIntegrity(columns, true).empty()) {
        return session_.insert(table, columns);  // fails as every insert does
    }
    // Order counts as well as names, because the values are bound by position. The same columns in
    // another order need a new statement.
    const bool sameColumns = columns.size() == noteInsertColumns_.size() &&
                             std::equal(columns.begin(), columns.end(), noteInsertColumns_.begin(),
                                        [](const db::ColumnWrite& w, const std::string& name) {
                                            return w.column == name;
                                        });
    if (!sameColumns) {
        // Names and marks grow together, one mark for each column, so three columns give "?, ?,
        // ?". The column list is stored with the SQL and the two must change together, or a later
        // call would bind values to the wrong columns.
        noteInsertColumns_.clear();
        std::string names;
        std::string marks;
        for (const db::ColumnWrite& write : columns) {
            noteInsertColumns_.push_back(write.column);
            names += (names.empty() ? "" : ", ") + db::quoteIdentifier(write.column);
            marks += marks.empty() ? "?" : ", ?";
        }
        noteInsertSql_ = "INSERT INTO " + db::quoteIdentifier(table.sqlName()) + " (" + names +
                         ") VALUES (" + marks + ")";
    }
    std::vector<db::SqlValue> args;
    args.reserve(columns.size());
    for (const db::ColumnWrite& write : columns) {
        args.push_back(write.value);
    }
    return session_.customInsert(noteInsertSql_, args,
                                 {db::TableUpdate{table.sqlName(), db::UpdateKind::insert}});
}

// The order of the tests matters: an echo of this device's own write is dropped first, then an
// open editor may take the row, and only then do insert, tombstone and update follow. Each path
// that writes the note also calls rememberThought, so later rows look up its current state.
void ImportPass::importThought(const SyncRow& row) {
    const RowBasics basics = rowBasics(row);
    const IncomingSensitiveFlag flag = IncomingSensitiveFlag::fromJson(row.data);
    const std::optional<db::Thought> local = findThought(row.rowId);
    if (local && unindexedNoteIds_.contains(local->id)) {
        // importOne indexes waiting notes before a row that names one; reaching here would let
        // the update trigger drop index entries that were never written.
        throw std::logic_error("A note changed before it entered the full-text index");
    }
    const bool forced = isForced(row);
    const auto riverTarget = readText(row.data, "riverSyncId");
    const auto insightTarget = readText(row.data, "insightSyncId");
    // Read for every live row, so an unreadable creation time fails the row whatever the merge.
    const auto createdAt = row.deleted ? std::nullopt : readDate(row.data, "createdAt");

    // Both conditions are needed. A row from this device that is newer than the stored note is
    // still imported, and an old row from another device goes on to the merge, where its sensitive
    // flag can still count.
    if (local && !forced &&
        db::isIncomingNotNewer(basics.updatedAt, basics.version, local->updatedAt.toUtc(),
                               std::max<std::int64_t>(local->version, 1)) &&
        db::isOwnDeviceId(basics.writer, options_.deviceId)) {
        return;  // our own write coming back
    }
    const SensitiveState localFlag =
        local ? SensitiveState{local->isSensitive, local->sensitiveChangedAt} : SensitiveState{};
    // Without an editor object the protected list does not divert the row, and it takes the normal
    // merge below.
    const bool editing = local && options_.editingProtectedIds.contains(local->id);
    if (editing && options_.editor != nullptr) {
        RemoteThoughtSnapshot snapshot;
        snapshot.deleted = row.deleted;
        snapshot.version = basics.version;
        snapshot.updatedAt = basics.updatedAt;
        snapshot.lastWriterDeviceId = basics.writer;
        snapshot.title = readText(row.data, "title");
        // Missing body and format fall back to the local note, so a partial row, such as a
        // tombstone without text, does not hand the editor an empty note.
        snapshot.body = readText(row.data, "body").value_or(local->body);
        snapshot.bodyJson = readText(row.data, "bodyJson");
        snapshot.bodyFormat = readText(row.data, "bodyFormat").value_or(local->bodyFormat);
        snapshot.bodyPlaintext =
            readText(row.data, "bodyPlaintext")
                .value_or(readText(row.data, "body").value_or(local->bodyPlaintext));
        // True means the editor has taken the version and the stored text must stay as it is. The
        // merge is then run as not accepted, so at most the sensitive flag changes. False lets the
        // row go on to the normal merge.
        if (options_.editor->applyRemoteSnapshot(session_, snapshot, local->id, row.rowId)) {
            const SensitiveFlagMerge merge = mergeSensitiveFlag(
                flag, false, basics.updatedMillis, LegacyFlagRule::followRow, localFlag);
            if (merge.state != localFlag) {
                writeSensitiveFlag("thoughts", local->id, merge.state);
                rememberThought(local->id, row.rowId);
            }
            return;
        }
    }

    if (!row.deleted && !local) {
        db::ColumnMap c = contentColumns(row.data);
        // Unlike an update, an insert has no stored creation time to keep, so a row without one
        // fails before anything is written.
        if (!createdAt) {
            throw SyncTypeError("createdAt must be text, not null");
        }
        SensitiveState state = IncomingSensitiveFlag::resolve(flag, basics.updatedMillis);
        if (state.isSensitive && !state.changedAtMs) {
            // What the sensitive clock's insert trigger stamps (the time of the write), written
            // by the insert itself: a run of new notes is inserted with the triggers off.
            state.changedAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
        }
        c.add("created_at", toSqlValue(*createdAt));
        // Kept in a variable because the same id goes into the row and into rememberPlacement. If
        // the folder is not stored yet it is null, and the link waits as pending.
        const std::optional<std::int64_t> riverId =
            resolveThoughtRiverId(riverTarget, row.rowId, std::nullopt);
        c.add("river_id", toSqlValue(riverId));
        c.add("insight_id",
              toSqlValue(resolveThoughtInsightId(insightTarget, row.rowId, std::nullopt)));
        c.add("is_sensitive", toSqlValue(state.isSensitive));
        c.add("sensitive_changed_at", toSqlValue(state.changedAtMs));
        c.add("sync_id", row.rowId);
        c.add("updated_at", toSqlValue(basics.updatedAt));
        c.add("version", basics.version);
        c.add("last_writer_device_id", toSqlValue(basics.writer));
        c.add("deleted", toSqlValue(false));
        const std::int64_t id = insertNote(c);
        // Without this the note would be missing from the search index, and a later row for it in
        // the same batch would not trigger the indexing that must come before an update.
        if (deferringNoteIndex_) {
            unindexedNoteIds_.insert(id);
        }
        rememberThought(id, row.rowId);
        rememberPlacement(row.rowId, riverId);
        // The note is new, so there is no earlier text to compare with. Its id is only noted here,
        // while an update records its history at once.
        if (options_.editor != nullptr) {
            pendingHistory_.push_back(id);
        }
        // Lets relinkThoughtRivers place the note if its folder turns up later in the batch.
        acceptedThoughts_.insert(row.rowId);
        if (!db::isOwnDeviceId(basics.writer, options_.deviceId) &&
            isConflictCopyTitle(readText(row.data, "title"))) {
            ++counters_.receivedConflictCopies;  // told here too, not only where it was kept
        }
        return;
    }
    if (!local) {
        return;  // a tombstone for a note never stored
    }

    const db::Expression where = tables_.thoughts().syncId.equals(row.rowId);
    // A forced row wins outright only if the stored note is not newer; otherwise it must pass the
    // usual rule like any other row. Folders and attachments have no such limit. The argument
    // decides ties: a tombstone passes true, a live row false.
    const auto accepts = [&](bool tieAccepts) {
        if (forced && !local->updatedAt.toUtc().isAfter(basics.updatedAt)) {
            return true;
        }
        return shouldAcceptIncomingVersion(
            tieAccepts, basics.writer, basics.updatedAt, basics.version,
            normalizedWriterId(local->lastWriterDeviceId), local->updatedAt.toUtc(),
            std::max<std::int64_t>(local->version, 1), row.tableName);
    };

    if (row.deleted) {
        if (!accepts(true)) {
            return;
        }
        // Must come before the tombstone is written: a deletion from elsewhere would otherwise
        // hide text that never left this device.
        if (holdsUnsyncedText(*local, row)) {
            keepConflictCopy(*local, row, basics.version);
        }
        // Body, title and folder stay in the row; the note is only marked deleted and taken out of
        // the archive.
        db::ColumnMap c;
        c.add("updated_at", toSqlValue(basics.updatedAt));
        c.add("archived", toSqlValue(false));
        c.add("archived_at", nullptr);
        c.add("deleted", toSqlValue(true));
        c.add("version", basics.version);
        c.add("last_writer_device_id", toSqlValue(basics.writer));
        session_.update(tables_.thoughts(), c, where);
        // The draft of a note that is open is kept, since it may hold what the user is typing.
        if (!editing && options_.editor != nullptr) {
            options_.editor->clearDraft(session_, local->id);
        }
        rememberThought(local->id, row.rowId);
        // A deleted note has no placement to compare with, so the entry is erased.
        rememberPlacement(row.rowId, std::nullopt);
        return;
    }

    const bool accepted = accepts(false);
    const SensitiveFlagMerge merge = mergeSensitiveFlag(flag, accepted, basics.updatedMillis,
                                                        LegacyFlagRule::followRow, localFlag);
    // A row that loses the merge can still carry a newer sensitive flag, which is written alone.
    // The note stays out of acceptedThoughts_, so this row cannot move it later.
    if (!accepted) {
        if (merge.state != localFlag) {
            writeSensitiveFlag("thoughts", local->id, merge.state);
            rememberThought(local->id, row.rowId);
        }
        return;
    }
    // Runs before the update and only for an accepted row; a rejected one leaves the local text in
    // place, so there is nothing to rescue.
    if (holdsUnsyncedText(*local, row)) {
        keepConflictCopy(*local, row, basics.version);
    }
    const HistorySnapshot before = snapshotOf(*local);
    // As the merge can affect the stamp, time, version and writer are taken from it together and
    // not from basics.
    const RowWriteStamp stamp = stampFor(merge, row);
    db::ColumnMap c = contentColumns(row.data);
    // An unknown folder keeps the note where it is and leaves a pending link; a row that names no
    // folder takes the note out of its folder. The insight below follows the same rule.
    const std::optional<std::int64_t> riverId =
        resolveThoughtRiverId(riverTarget, row.rowId, local->riverId);
    c.add("river_id", toSqlValue(riverId));
    c.add("insight_id",
          toSqlValue(resolveThoughtInsightId(insightTarget, row.rowId, local->insightId)));
    c.add("is_sensitive", toSqlValue(merge.state.isSensitive));
    c.add("sensitive_changed_at", toSqlValue(merge.state.changedAtMs));
    c.add("updated_at", toSqlValue(stamp.updatedAt));
    c.add("version", stamp.version);
    c.add("last_writer_device_id", toSqlValue(stamp.deviceId));
    // A newer live version brings a locally deleted note back, as for every synced table.
    c.add("deleted", toSqlValue(false));
    session_.update(tables_.thoughts(), c, where);
    // The history entry gets the text from before the update and the text from the row, so the
    // change can be undone. The draft is cleared only when the note is not being edited, since it
    // was based on the replaced text.
    if (options_.editor != nullptr) {
        options_.editor->recordCloudChange(session_, before, snapshotFromPayload(row.data),
                                           local->id);
        if (!editing) {
            options_.editor->clearDraft(session_, local->id);
        }
    }
    rememberThought(local->id, row.rowId);
    // Must record the folder actually written, fallback included. If that is the old folder, the
    // later pass sees that it differs from the one the row names and can still move the note.
    rememberPlacement(row.rowId, riverId);
    acceptedThoughts_.insert(row.rowId);
}

}  // namespace kestrova::cloud_sync
