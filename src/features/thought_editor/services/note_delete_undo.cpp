/*
 * Records what a note's delete is about to change and writes it back on undo.
 * `snapshotBeforeDelete` asks for the affected rows first, because their ids select the calendar
 * links to read. `restoreDeletedNote` goes in the same order and writes the links only once the
 * rows are back.
 */
#include "features/thought_editor/services/note_delete_undo.h"

namespace kestrova::thought_editor {
namespace {

// SQLite fails a statement on a table that does not exist, so both jobs ask for it first. Without
// the table the snapshot simply has no links, and a restore skips them.
bool hasCalendarLinks(db::Session& s) {
    return !s.select("SELECT name FROM sqlite_master WHERE type='table' AND name = 'calendar_sync'")
                .empty();
}

}  // namespace

Task<DeletedNoteSnapshot> snapshotBeforeDelete(notes::ThoughtsRepository& thoughts,
                                               db::AppDatabase& database, std::int64_t id) {
    DeletedNoteSnapshot snapshot;
    auto reading = thoughts.rowsAffectedByDelete(id);
    snapshot.rows = co_await std::move(reading);
    std::vector<std::int64_t> ids;
    for (const auto& row : snapshot.rows) {
        ids.push_back(row.id);
    }
    db::AppDatabase* db = &database;
    // The job owns a copy of `ids` but only a pointer to the database, which must live until the
    // job ends.
    auto links = database.run([db, ids](db::Session& s) {
        std::vector<db::CalendarSyncData> out;
        if (!hasCalendarLinks(s)) {
            return out;
        }
        const auto& table = db->calendarSync();
        for (const std::int64_t id : ids) {
            for (auto& row : s.select(table, {.where = table.thoughtId.equals(id)})) {
                out.push_back(std::move(row));
            }
        }
        return out;
    });
    snapshot.calendarLinks = co_await std::move(links);
    co_return snapshot;
}

Task<bool> restoreDeletedNote(notes::ThoughtsRepository& thoughts, db::AppDatabase& database,
                              DeletedNoteSnapshot snapshot) {
    auto restoring = thoughts.restoreThoughtRows(snapshot.rows);
    if (!co_await std::move(restoring)) {
        co_return false;
    }
    if (snapshot.calendarLinks.empty()) {
        co_return true;
    }
    db::AppDatabase* db = &database;
    auto relinking = database.transaction([db, links = snapshot.calendarLinks](db::Session& s) {
        if (!hasCalendarLinks(s)) {
            return;
        }
        for (const auto& link : links) {
            // A link the calendar sync wrote again meanwhile stays as it is now.
            s.insert(db->calendarSync(), link, db::InsertMode::insertOrIgnore);
        }
    });
    co_await std::move(relinking);
    co_return true;
}

}  // namespace kestrova::thought_editor
