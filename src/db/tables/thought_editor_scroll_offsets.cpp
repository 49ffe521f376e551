/*
 * Saves and reads one row per note with the place its editor was scrolled to. The functions taking
 * a Session do the work; those taking a Database pass a job to `db.run` that calls the Session
 * function of the same name, chosen by the type of the first argument. The offset readers and the
 * place readers use the same rows, the former leaving out the position text.
 */
#include "db/tables/thought_editor_scroll_offsets.h"

#include "db/tables/detail/free_table.h"

namespace kestrova::db {
namespace {

const ThoughtEditorScrollOffsetsTable& offsetsTable() {
    return detail::freeTable<ThoughtEditorScrollOffsetsTable>();
}

}  // namespace

// The values are put in `row` once and serve both halves of the upsert, the insert and the update.
void saveThoughtEditorScrollOffset(Session& session, std::int64_t thoughtId, double offset,
                                   const DateTime& now,
                                   const std::optional<std::string>& position) {
    ThoughtEditorScrollOffsetsCompanion row;
    row.thoughtId = thoughtId;
    row.offset = offset;
    row.updatedAt = now;
    // An offset alone (an older editor's kind) leaves no place of an earlier write behind it.
    row.position = position;
    // The update binds the same values again rather than reading "excluded".
    UpsertOptions options;
    // SQLite accepts a conflict target only when a unique constraint or index covers it, so the
    // upsert depends on thought_id being unique.
    options.target = {"thought_id"};
    // The map is taken once all fields are set; a field set after this line would reach the insert
    // but not the update.
    options.update = row.toColumnMap();
    session.upsert(offsetsTable(), row, options);
}

// No value means that nothing was saved, which differs from a saved offset of 0.
std::optional<double> getThoughtEditorScrollOffset(Session& session, std::int64_t thoughtId) {
    const auto& table = offsetsTable();
    const auto row =
        session.selectSingleOrNull(table, {.where = table.thoughtId.equals(thoughtId)});
    return row ? std::optional<double>(row->offset) : std::nullopt;
}

// Notes without a row are missing from the map, so a lookup with `[]` on it would add a 0 that was
// never saved.
std::map<std::int64_t, double> getAllThoughtEditorScrollOffsets(Session& session) {
    std::map<std::int64_t, double> offsets;
    for (const auto& row : session.select(offsetsTable())) {
        offsets[row.thoughtId] = row.offset;
    }
    return offsets;
}

std::optional<StoredScrollPlace> getThoughtEditorScrollPlace(Session& session,
                                                             std::int64_t thoughtId) {
    const auto& table = offsetsTable();
    const auto row =
        session.selectSingleOrNull(table, {.where = table.thoughtId.equals(thoughtId)});
    // Two levels can be empty: no result means no row, while a result without `position` means a
    // row that holds just an offset.
    return row ? std::optional<StoredScrollPlace>(StoredScrollPlace{row->offset, row->position})
               : std::nullopt;
}

std::map<std::int64_t, StoredScrollPlace> getAllThoughtEditorScrollPlaces(Session& session) {
    std::map<std::int64_t, StoredScrollPlace> places;
    for (const auto& row : session.select(offsetsTable())) {
        places[row.thoughtId] = StoredScrollPlace{row.offset, row.position};
    }
    return places;
}

void deleteThoughtEditorScrollOffset(Session& session, std::int64_t thoughtId) {
    const auto& table = offsetsTable();
    session.deleteWhere(table, table.thoughtId.equals(thoughtId));
}

Task<void> saveThoughtEditorScrollOffset(Database& db, std::int64_t thoughtId, double offset,
                                         std::optional<std::string> position) {
    // The job owns its copy of the text and the time, because it may run after the caller's
    // arguments are gone.
    return db.run(
        [thoughtId, offset, now = DateTime::now(), position = std::move(position)](Session& s) {
            saveThoughtEditorScrollOffset(s, thoughtId, offset, now, position);
        });
}

Task<std::optional<double>> getThoughtEditorScrollOffset(Database& db, std::int64_t thoughtId) {
    return db.run([thoughtId](Session& s) { return getThoughtEditorScrollOffset(s, thoughtId); });
}

Task<std::map<std::int64_t, double>> getAllThoughtEditorScrollOffsets(Database& db) {
    return db.run([](Session& s) { return getAllThoughtEditorScrollOffsets(s); });
}

Task<std::optional<StoredScrollPlace>> getThoughtEditorScrollPlace(Database& db,
                                                                   std::int64_t thoughtId) {
    return db.run([thoughtId](Session& s) { return getThoughtEditorScrollPlace(s, thoughtId); });
}

Task<std::map<std::int64_t, StoredScrollPlace>> getAllThoughtEditorScrollPlaces(Database& db) {
    return db.run([](Session& s) { return getAllThoughtEditorScrollPlaces(s); });
}

Task<void> deleteThoughtEditorScrollOffset(Database& db, std::int64_t thoughtId) {
    return db.run([thoughtId](Session& s) { deleteThoughtEditorScrollOffset(s, thoughtId); });
}

// If the survivor is at 120 and the duplicate at 480, the survivor stays at 120 and the 480 row is
// deleted. If the survivor has no row, the duplicate's moves over whole, with its position and
// time.
void moveThoughtEditorScrollOffset(Session& session, std::int64_t survivorId,
                                   std::int64_t duplicateId) {
    session.transaction([&](Session& s) {
        s.customUpdate(
            "UPDATE OR IGNORE thought_editor_scroll_offsets SET thought_id = ? WHERE thought_id = "
            "?",
            {survivorId, duplicateId}, {{"thought_editor_scroll_offsets", UpdateKind::update}});
        // Runs after the move, so it finds a row just when the survivor's own row blocked the
        // update.
        s.customUpdate("DELETE FROM thought_editor_scroll_offsets WHERE thought_id = ?",
                       {duplicateId}, {{"thought_editor_scroll_offsets", UpdateKind::remove}});
    });
}

}  // namespace kestrova::db
