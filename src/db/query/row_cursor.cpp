/*
 * Steps a prepared statement and reads its columns straight from SQLite. RowQuery prepares the
 * SQL, takes its integer bindings, and then gives a ColumnCursor for each row until the statement
 * is done. The cursor falls back on columnValue for types it does not read directly, and its
 * failures name the column and table.
 */
#include "db/query/row_cursor.h"

#include "db/query/session.h"

namespace kestrova::db {

SqlValue columnValue(sqlite3_stmt* statement, int i) {
    switch (sqlite3_column_type(statement, i)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(statement, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, i);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            // The byte count is asked for after the text, so it measures the UTF-8 form just
            // fetched; using it also keeps embedded NUL characters.
            return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, i));
            // For a zero-length blob SQLite returns a null pointer and a size of 0, which gives an
            // empty Blob.
            return Blob(bytes, bytes + sqlite3_column_bytes(statement, i));
        }
        default:
            return nullptr;
    }
}

SqlValue ColumnCursor::value(int i) const {
    return columnValue(statement_, i);
}

namespace {

std::string columnLabel(sqlite3_stmt* statement, int i) {
    const char* name = sqlite3_column_name(statement, i);
    // Null for a column that is an expression rather than a table column, hence the empty fallback
    // below.
    const char* table = sqlite3_column_table_name(statement, i);
    return std::string("\"") + (name ? name : "") + "\" of table \"" + (table ? table : "") + "\"";
}

}  // namespace

void ColumnCursor::failNull(int i) const {
    throw RowMappingError("Null or missing value for the required column " +
                          columnLabel(statement_, i));
}

void ColumnCursor::failConvert(int i, const RowMappingError& e) const {
    throw RowMappingError(std::string(e.what()) + " in column " + columnLabel(statement_, i));
}

RowQuery::RowQuery(Session& session, std::string_view sql) : handle_(session.handle()), sql_(sql) {
    sqlite3_stmt* raw = nullptr;
    const int rc =
        sqlite3_prepare_v2(handle_, sql_.c_str(), static_cast<int>(sql_.size()), &raw, nullptr);
    statement_.reset(raw);
    if (rc != SQLITE_OK) {
        throw SqliteException::fromHandle(handle_, rc, sql_);
    }
}

// SQLite numbers parameters from 1, unlike result columns, which start at 0.
void RowQuery::bind(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(statement_.get(), index, value);
    if (rc != SQLITE_OK) {
        throw SqliteException::fromHandle(handle_, rc, sql_);
    }
}

std::optional<ColumnCursor> RowQuery::next() {
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW) {
        // The cursor borrows the statement and starts at column 0; it is only good until the next
        // step or the end of this query.
        return ColumnCursor(statement_.get());
    }
    if (rc != SQLITE_DONE) {
        throw SqliteException::fromHandle(handle_, rc, sql_);
    }
    return std::nullopt;
}

}  // namespace kestrova::db
