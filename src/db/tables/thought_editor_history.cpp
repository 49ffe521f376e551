#include "db/tables/thought_editor_history.h"

#include <stdexcept>

#include "db/tables/detail/free_table.h"

namespace kestrova::db {
namespace {

const ThoughtEditorHistoryEntriesTable& entriesTable() {
    return detail::freeTable<ThoughtEditorHistoryEntriesTable>();
}

const ThoughtEditorHistoryPointersTable& pointersTable() {
    return detail::freeTable<ThoughtEditorHistoryPointersTable>();
}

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

ThoughtEditorHistoryEntry recordThoughtEditorHistoryEntry(
    Session& session, std::int64_t thoughtId, ThoughtEditorHistorySource source,
    const ThoughtEditorHistorySnapshot& snapshot, const DateTime& now) {
    const auto& entries = entriesTable();
    return session.transaction([&](Session& s) {
        // A checkpoint after an undo starts a new branch: the entries past the current one go.
        s.runUpdate(
            "DELETE FROM thought_editor_history_entries WHERE thought_id = ?1 AND sequence > ("
            "SELECT e.sequence FROM thought_editor_history_pointers p"
            " JOIN thought_editor_history_entries e ON e.id = p.current_entry_id"
            " WHERE p.thought_id = ?1)",
            {thoughtId});
        const std::int64_t id =
            insertEntry(s, thoughtId, nextHistorySequence(s, thoughtId), source, snapshot, now);
        setThoughtEditorHistoryPointer(s, thoughtId, id, now);
        s.runUpdate(
            "DELETE FROM thought_editor_history_entries WHERE thought_id = ?1 AND id NOT IN ("
            "SELECT id FROM thought_editor_history_entries WHERE thought_id = ?1"
            " ORDER BY sequence DESC LIMIT ?2)",
            {thoughtId, kThoughtEditorHistoryLimit});
        announceEntriesRemoved(s);
        return s.selectSingle(entries, {.where = entries.id.equals(id)});
    });
}

void seedThoughtEditorHistory(
    Session& session,
    const std::vector<std::pair<std::int64_t, ThoughtEditorHistorySnapshot>>& notes,
    const DateTime& now) {
    session.transaction([&](Session& s) {
        for (const auto& [thoughtId, snapshot] : notes) {
            if (nextHistorySequence(s, thoughtId) != 1) {
                continue;
            }
            // The insert's row id is the entry's id: no read back of the body just written.
            const std::int64_t entryId =
                insertEntry(s, thoughtId, 1, ThoughtEditorHistorySource::cloud, snapshot, now);
            setThoughtEditorHistoryPointer(s, thoughtId, entryId, now);
        }
    });
}

void moveThoughtEditorHistory(Session& session, std::int64_t survivorId, std::int64_t duplicateId) {
    const std::vector<SqlValue> ids = {survivorId, duplicateId};
    const std::vector<SqlValue> duplicate = {duplicateId};
    session.transaction([&](Session& s) {
        s.customUpdate(
            "UPDATE OR IGNORE thought_editor_history_entries SET thought_id = ? WHERE thought_id = "
            "?",
            ids, {{"thought_editor_history_entries", UpdateKind::update}});
        s.customUpdate("DELETE FROM thought_editor_history_entries WHERE thought_id = ?", duplicate,
                       {{"thought_editor_history_entries", UpdateKind::remove}});
        s.customUpdate(
            "UPDATE OR IGNORE thought_editor_history_pointers SET thought_id = ? WHERE thought_id "
            "= ?",
            ids, {{"thought_editor_history_pointers", UpdateKind::update}});
        s.customUpdate("DELETE FROM thought_editor_history_pointers WHERE thought_id = ?",
                       duplicate, {{"thought_editor_history_pointers", UpdateKind::remove}});
    });
}

}  // namespace kestrova::db
