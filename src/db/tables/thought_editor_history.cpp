/*
 * Stores each undo entry as a full snapshot of a note and keeps the current position in a second
 * table, tied to the entry by its id. Recording follows a fixed order in one transaction: cut the
 * redo branch, insert, move the pointer, trim the oldest entries. The cut reads the pointer, so
 * code that adds an entry must also move the pointer to it, or the next recording deletes that
 * entry. Seeding writes first entries for many notes at once, and a merge moves the rows of both
 * tables to the surviving note.
 */
#include "db/tables/thought_editor_history.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "db/tables/detail/free_table.h"

namespace kestrova::db {
namespace {

const ThoughtEditorHistoryEntriesTable& entriesTable() {
    return detail::freeTable<ThoughtEditorHistoryEntriesTable>();
}

const ThoughtEditorHistoryPointersTable& pointersTable() {
    return detail::freeTable<ThoughtEditorHistoryPointersTable>();
}

// Returns the new row's id, which is what the pointer stores; the sequence only orders entries
// within a note, and the caller picks a free one.
std::int64_t insertEntry(Session& session, std::int64_t thoughtId, std::int64_t sequence,
                         ThoughtEditorHistorySource source,
                         const ThoughtEditorHistorySnapshot& snapshot, const DateTime& now) {
    ThoughtEditorHistoryEntriesCompanion entry;
    entry.thoughtId = thoughtId;
    entry.sequence = sequence;
    entry.source = std::string(historySourceName(source));
    entry.title = snapshot.title;
    entry.body = snapshot.body;
    entry.bodyJson = snapshot.bodyJson;
    entry.bodyFormat = snapshot.bodyFormat;
    entry.bodyPlaintext = snapshot.bodyPlaintext;
    entry.createdAt = now;
    return session.insert(entriesTable(), entry);
}

// The deletes made while recording go through runUpdate, which is given no table names, so the
// change is announced separately. It is sent without checking whether a row was really removed.
void announceEntriesRemoved(Session& session) {
    session.notify({{"thought_editor_history_entries", UpdateKind::remove}});
}

}  // namespace

std::string_view historySourceName(ThoughtEditorHistorySource source) noexcept {
    return source == ThoughtEditorHistorySource::cloud ? "cloud" : "local";
}

ThoughtEditorHistorySource historySourceFromName(std::string_view name) noexcept {
    return name == "cloud" ? ThoughtEditorHistorySource::cloud : ThoughtEditorHistorySource::local;
}

// A note without history gives an empty list and no pointer, not an error.
ThoughtEditorHistory loadThoughtEditorHistory(Session& session, std::int64_t thoughtId) {
    const auto& entries = entriesTable();
    const auto& pointers = pointersTable();
    ThoughtEditorHistory history;
    history.entries = session.select(entries, {.where = entries.thoughtId.equals(thoughtId),
                                               .orderBy = {entries.sequence.asc()}});
    history.pointer =
        session.selectSingleOrNull(pointers, {.where = pointers.thoughtId.equals(thoughtId)});
    return history;
}

std::int64_t nextHistorySequence(Session& session, std::int64_t thoughtId) {
    const std::string_view sql =
        "SELECT MAX(sequence) AS s FROM thought_editor_history_entries WHERE thought_id = ?";
    const auto rows = session.select(sql, {SqlValue(thoughtId)});
    // MAX over no rows still returns one row, holding NULL, hence the nullable read. Numbers freed
    // by trimming the oldest entries are not used again: with 3, 4 and 5 left, the next is 6.
    const auto highest = rows.empty() ? std::nullopt : rows.front().readNullable<std::int64_t>("s");
    return highest ? *highest + 1 : 1;
}

void setThoughtEditorHistoryPointer(Session& session, std::int64_t thoughtId, std::int64_t entryId,
                                    const DateTime& now) {
    ThoughtEditorHistoryPointersCompanion pointer;
    pointer.thoughtId = thoughtId;
    pointer.currentEntryId = entryId;
    pointer.updatedAt = now;
    session.insert(pointersTable(), pointer, InsertMode::insertOrReplace);
}

// With entries 1 to 5 and the pointer on 3, entries 4 and 5 are deleted, the new entry becomes
// number 4 and the pointer moves to it.
ThoughtEditorHistoryEntry recordThoughtEditorHistoryEntry(
    Session& session, std::int64_t thoughtId, ThoughtEditorHistorySource source,
    const ThoughtEditorHistorySnapshot& snapshot, const DateTime& now) {
    const auto& entries = entriesTable();
    // A note without a pointer loses nothing in the first delete: the subquery gives NULL, and
    // `sequence > NULL` matches no row.
    return session.transaction([&](Session& s) {
        // A checkpoint after an undo starts a new branch: the entries past the current one go.
        s.runUpdate(
            "DELETE FROM thought_editor_history_entries WHERE thought_id = ?1 AND sequence > ("
            "SELECT e.sequence FROM thought_editor_history_pointers p"
            " JOIN thought_editor_history_entries e ON e.id = p.current_entry_id"
            " WHERE p.thought_id = ?1)",
            {thoughtId});
        // The number is taken after the cut, so the new entry follows directly on the one the
        // pointer stood at.
        const std::int64_t id =
            insertEntry(s, thoughtId, nextHistorySequence(s, thoughtId), source, snapshot, now);
        setThoughtEditorHistoryPointer(s, thoughtId, id, now);
        // The new entry has the highest sequence, so the trim cannot remove the one the pointer
        // now names. With entries 1 to 31 stored, recording number 32 deletes 1 and keeps 2 to 32.
        s.runUpdate(
            "DELETE FROM thought_editor_history_entries WHERE thought_id = ?1 AND id NOT IN ("
            "SELECT id FROM thought_editor_history_entries WHERE thought_id = ?1"
            " ORDER BY sequence DESC LIMIT ?2)",
            {thoughtId, kThoughtEditorHistoryLimit});
        // One notice covers both deletes above.
        announceEntriesRemoved(s);
        return s.selectSingle(entries, {.where = entries.id.equals(id)});
    });
}

void seedThoughtEditorHistory(Session& session, const std::vector<std::int64_t>& thoughtIds,
                              const DateTime& now) {
    // A few statements a slice instead of three a note: the text is copied inside SQLite from the
    // note just written, never bound again (a first download seeds thousands of notes a page).
    constexpr std::size_t kSlice = 500;
    const SqlValue stamp = toSqlValue(now);
    session.transaction([&](Session& s) {
        // Slices bound the number of parameters in a statement: 1,200 ids run as 500, 500 and 200.
        for (std::size_t at = 0; at < thoughtIds.size(); at += kSlice) {
            const std::size_t count = std::min(kSlice, thoughtIds.size() - at);
            std::string list = "(";
            std::vector<SqlValue> ids;
            ids.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                list += i == 0 ? "?" : ",?";
                ids.emplace_back(thoughtIds[at + i]);
            }
            list += ")";
            std::vector<SqlValue> fresh;
            // Leaves the ids of notes that exist and have no entry yet. An id listed twice is
            // seeded once: within a slice IN returns the note a single time, and in a later slice
            // the entry already written in this transaction rules it out.
            for (const auto& row :
                 s.select("SELECT id FROM thoughts t WHERE id IN " + list +
                              " AND NOT EXISTS (SELECT 1 FROM thought_editor_history_entries e"
                              " WHERE e.thought_id = t.id)",
                          ids)) {
                fresh.emplace_back(row.read<std::int64_t>("id"));
            }
            if (fresh.empty()) {
                continue;
            }
            // Numbered: the time's parameter comes first in the statements' text.
            std::string freshList = "(";
            // Three fresh ids give `(?1,?2,?3)`, and the time, pushed last into `args`, is then
            // `?4`. Both statements below share this list and these arguments.
            for (std::size_t i = 0; i < fresh.size(); ++i) {
                freshList += (i == 0 ? "?" : ",?") + std::to_string(i + 1);
            }
            freshList += ")";
            std::vector<SqlValue> args = fresh;
            args.push_back(stamp);
            const std::string n = std::to_string(args.size());
            // A note's title may be NULL, while a snapshot's title is plain text, so NULL is
            // stored as an empty title.
            s.customUpdate(
                "INSERT INTO thought_editor_history_entries (thought_id, sequence, source, title, "
                "body, body_json, body_format, body_plaintext, created_at) SELECT id, 1, 'cloud', "
                "COALESCE(title, ''), body, body_json, body_format, body_plaintext, ?" +
                    n + " FROM thoughts WHERE id IN " + freshList,
                args, {{"thought_editor_history_entries", UpdateKind::insert}});
            // Must follow the insert, since it finds the new entries' ids by note and sequence 1.
            // The fresh notes had no entries before, so that match is the row just written.
            // REPLACE overwrites a pointer that a note may still have without entries.
            s.customUpdate(
                "INSERT OR REPLACE INTO thought_editor_history_pointers (thought_id, "
                "current_entry_id, updated_at) SELECT thought_id, id, ?" +
                    n +
                    " FROM thought_editor_history_entries WHERE sequence = 1 AND thought_id IN " +
                    freshList,
                args, {{"thought_editor_history_pointers", UpdateKind::insert}});
        }
    });
}

// Moved entries keep their id and sequence; just the note they belong to changes.
void moveThoughtEditorHistory(Session& session, std::int64_t survivorId, std::int64_t duplicateId) {
    const std::vector<SqlValue> ids = {survivorId, duplicateId};
    const std::vector<SqlValue> duplicate = {duplicateId};
    session.transaction([&](Session& s) {
        // With 1 to 3 on the survivor and 1 to 5 on the duplicate, 4 and 5 move. The clashing 1 to
        // 3 are passed over by IGNORE and removed by the delete that follows, which would lose all
        // five if it ran first.
        s.customUpdate(
            "UPDATE OR IGNORE thought_editor_history_entries SET thought_id = ? WHERE thought_id = "
            "?",
            ids, {{"thought_editor_history_entries", UpdateKind::update}});
        s.customUpdate("DELETE FROM thought_editor_history_entries WHERE thought_id = ?", duplicate,
                       {{"thought_editor_history_entries", UpdateKind::remove}});
        // The same two steps for the pointer: a survivor that has one keeps its own undo position.
        s.customUpdate(
            "UPDATE OR IGNORE thought_editor_history_pointers SET thought_id = ? WHERE thought_id "
            "= ?",
            ids, {{"thought_editor_history_pointers", UpdateKind::update}});
        s.customUpdate("DELETE FROM thought_editor_history_pointers WHERE thought_id = ?",
                       duplicate, {{"thought_editor_history_pointers", UpdateKind::remove}});
    });
}

}  // namespace kestrova::db
