/*
 * Reads the calendar's dated notes with one joined SELECT whose columns are mapped by position
 * instead of by name. datedNotesSql first checks the column counts of both tables, then writes the
 * two column lists in order. readDatedNotes steps through the rows and hands one cursor to
 * readThought and then to readRiver, each taking up where the last read stopped. The lists and the
 * two readers therefore have to change together.
 */
#include "features/calendar/providers/dated_note_rows.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "db/query/row_cursor.h"

namespace kestrova::calendar {
namespace {

// In the order of the members of db::Thought and db::River; readThought and readRiver follow it.
constexpr std::array<std::string_view, 34> kThoughtColumns = {"id",
                                                              "body",
                                                              "body_json",
                                                              "body_format",
                                                              "body_plaintext",
                                                              "title",
                                                              "preview",
                                                              "due_date",
                                                              "start_date",
                                                              "end_date",
                                                              "status",
                                                              "is_task",
                                                              "completed_at",
                                                              "reminder_at",
                                                              "reminder_context",
                                                              "created_at",
                                                              "updated_at",
                                                              "river_id",
                                                              "is_insight",
                                                              "insight_id",
                                                              "source_quote",
                                                              "source_citation_number",
                                                              "source_quick_absorbed",
                                                              "absorbed_at",
                                                              "ingested_at",
                                                              "archived",
                                                              "archived_at",
                                                              "pinned_at",
                                                              "is_sensitive",
                                                              "sensitive_changed_at",
                                                              "sync_id",
                                                              "deleted",
                                                              "version",
                                                              "last_writer_device_id"};
// Several names, such as id, deleted and version, also occur in the notes table, which is why
// appendColumns puts the table before each column.
constexpr std::array<std::string_view, 14> kRiverColumns = {
    "id",           "name",
    "color_value",  "parent_river_id",
    "pinned_at",    "show_in_home",
    "is_sensitive", "sensitive_changed_at",
    "created_at",   "updated_at",
    "sync_id",      "deleted",
    "version",      "last_writer_device_id"};

// Every read takes the next column of the row, so the order of these statements is what ties a
// value to its member. Swapping two reads of the same type, such as title and preview, would still
// compile and run but exchange their values. All 34 columns must be consumed, even unused ones, to
// leave the cursor on the folder's id.
db::Thought readThought(db::ColumnCursor& c) {
    db::Thought t;
    t.id = c.required<std::int64_t>();
    t.body = c.required<std::string>();
    t.bodyJson = c.nullable<std::string>();
    t.bodyFormat = c.required<std::string>();
    t.bodyPlaintext = c.required<std::string>();
    t.title = c.nullable<std::string>();
    t.preview = c.nullable<std::string>();
    t.dueDate = c.nullable<DateTime>();
    t.startDate = c.nullable<DateTime>();
    t.endDate = c.nullable<DateTime>();
    t.status = c.required<std::string>();
    t.isTask = c.required<bool>();
    t.completedAt = c.nullable<DateTime>();
    t.reminderAt = c.nullable<DateTime>();
    t.reminderContext = c.nullable<std::string>();
    t.createdAt = c.required<DateTime>();
    t.updatedAt = c.required<DateTime>();
    t.riverId = c.nullable<std::int64_t>();
    t.isInsight = c.required<bool>();
    t.insightId = c.nullable<std::int64_t>();
    t.sourceQuote = c.nullable<std::string>();
    t.sourceCitationNumber = c.nullable<std::int64_t>();
    t.sourceQuickAbsorbed = c.required<bool>();
    t.absorbedAt = c.nullable<DateTime>();
    t.ingestedAt = c.nullable<DateTime>();
    t.archived = c.required<bool>();
    t.archivedAt = c.nullable<DateTime>();
    t.pinnedAt = c.nullable<DateTime>();
    t.isSensitive = c.required<bool>();
    // Read as a plain integer, unlike the other times in the row, which are read as DateTime.
    t.sensitiveChangedAt = c.nullable<std::int64_t>();
    t.syncId = c.nullable<std::string>();
    t.deleted = c.required<bool>();
    t.version = c.required<std::int64_t>();
    t.lastWriterDeviceId = c.nullable<std::string>();
    return t;
}

// Expects the cursor on the folder's id, right after readThought, and a row that has a folder:
// without one the required columns would all be null.
db::River readRiver(db::ColumnCursor& c) {
    db::River r;
    r.id = c.required<std::int64_t>();
    r.name = c.required<std::string>();
    r.colorValue = c.nullable<std::int64_t>();
    r.parentRiverId = c.nullable<std::int64_t>();
    r.pinnedAt = c.nullable<DateTime>();
    r.showInHome = c.required<bool>();
    r.isSensitive = c.required<bool>();
    r.sensitiveChangedAt = c.nullable<std::int64_t>();
    r.createdAt = c.required<DateTime>();
    r.updatedAt = c.required<DateTime>();
    r.syncId = c.nullable<std::string>();
    r.deleted = c.required<bool>();
    r.version = c.required<std::int64_t>();
    r.lastWriterDeviceId = c.nullable<std::string>();
    return r;
}

// Appends the columns as table."column", separated by commas. It can be called again for a further
// table on the same string.
template <std::size_t N>
void appendColumns(std::string& sql, std::string_view table,
                   const std::array<std::string_view, N>& columns) {
    for (std::string_view column : columns) {
        // The text "SELECT " is 7 characters long, so only the very first column goes without a
        // comma. The second table's first column gets one because the string has grown by then.
        // The caller must start with exactly that text.
        if (sql.size() > 7) {
            sql += ", ";
        }
        sql += table;
        sql += ".\"";
        sql += column;
        sql += '"';
    }
}

// Compares the number of columns only. Their order in the table does not matter, since the SELECT
// names each one.
void requireKnownColumns(const db::TableInfo& table, std::size_t known) {
    if (table.columns().size() != known) {
        throw std::logic_error("The calendar's reader of \"" + table.sqlName() + "\" knows " +
                               std::to_string(known) + " columns, the table has " +
                               std::to_string(table.columns().size()));
    }
}

// Shared by the count and the main query so that both select the same notes. The columns carry
// their table's name because rivers has a deleted column too. One date out of the three is enough.
constexpr std::string_view kDatedWhere =
    " WHERE thoughts.deleted = 0 AND (thoughts.start_date IS NOT NULL"
    " OR thoughts.end_date IS NOT NULL OR thoughts.due_date IS NOT NULL)";

}  // namespace

std::string datedNotesSql(const db::AppDatabase& database) {
    // Checked before any SQL is built, so a column added to either table stops the read with an
    // error instead of being left out of the entries unnoticed.
    requireKnownColumns(database.thoughts(), kThoughtColumns.size());
    requireKnownColumns(database.rivers(), kRiverColumns.size());
    std::string sql = "SELECT ";
    appendColumns(sql, "thoughts", kThoughtColumns);
    appendColumns(sql, "rivers", kRiverColumns);
    // The outer join keeps notes that have no folder and fills their folder columns with null.
    // There is no ORDER BY, so callers cannot count on the order of the rows.
    sql += " FROM thoughts LEFT OUTER JOIN rivers ON rivers.id = thoughts.river_id";
    sql += kDatedWhere;
    return sql;
}

std::vector<CalendarCommitmentEntry> readDatedNotes(db::Session& session,
                                                    const db::AppDatabase& database) {
    std::vector<CalendarCommitmentEntry> out;
    {
        // Entries are large: growing the list would move every one of them several times.
        db::RowQuery count(session, "SELECT count(*) FROM thoughts" + std::string(kDatedWhere));
        // The number only sizes the list, so the entries themselves still come from the main
        // query. The enclosing block ends the count query before that one starts.
        if (auto c = count.next()) {
            out.reserve(static_cast<std::size_t>(c->required<std::int64_t>()));
        }
    }
    db::RowQuery query(session, datedNotesSql(database));
    while (auto cursor = query.next()) {
        // The entry is created in the list and filled there, which saves moving it in afterwards.
        // The reference holds only until the next emplace_back.
        CalendarCommitmentEntry& entry = out.emplace_back();
        entry.thought = readThought(*cursor);
        // After the 34 note columns the next one is rivers.id. It is null only when the join found
        // no folder, and then the river stays unset. The check must leave the cursor where it is,
        // because readRiver reads that same column first.
        if (!cursor->nextIsNull()) {
            entry.river = readRiver(*cursor);
        }
    }
    return out;
}

}  // namespace kestrova::calendar
