// A statement stepped row by row whose columns are read in order by the kind rules of
// sql_value.h, with no labels and no intermediate values: for the few large reads (the
// calendar's feeds) where building a ResultRow per row and finding each column by its label
// cost more than SQLite itself. Use inside Database::run, on the worker thread, like a Session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "db/query/errors.h"
#include "db/query/sql_value.h"
#include "db/query/sqlite_handle.h"

namespace kestrova::db {

class Session;

// The value of column `i` of the statement's current row, by its storage class.
SqlValue columnValue(sqlite3_stmt* statement, int i);

// The columns of the current row, read left to right.
class ColumnCursor {
  public:
    explicit ColumnCursor(sqlite3_stmt* statement) : statement_(statement) {}

    template <typename T>
    T required() {
        const int i = next_++;
        const int type = sqlite3_column_type(statement_, i);
        if (type == SQLITE_NULL) {
            failNull(i);
        }
        return read<T>(i, type);
    }

    template <typename T>
    std::optional<T> nullable() {
        const int i = next_++;
        const int type = sqlite3_column_type(statement_, i);
        if (type == SQLITE_NULL) {
            return std::nullopt;
        }
        return read<T>(i, type);
    }

    // The next column's text where SQLite holds it (nullopt for NULL), valid until the query
    // steps or ends: a long text compared or counted without a copy of its own.
    std::optional<std::string_view> textInPlace() {
        const int i = next_++;
        if (sqlite3_column_type(statement_, i) == SQLITE_NULL) {
            return std::nullopt;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, i));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, i));
        return text == nullptr ? std::string_view() : std::string_view(text, size);
    }

    // Whether the next column is NULL, without moving on.
    bool nextIsNull() const { return sqlite3_column_type(statement_, next_) == SQLITE_NULL; }
    void skip(int columns) { next_ += columns; }

  private:
    template <typename T>
    T read(int i, int type) {
        if constexpr (std::is_same_v<T, std::int64_t>) {
            if (type == SQLITE_INTEGER) {
                return sqlite3_column_int64(statement_, i);
            }
        } else if constexpr (std::is_same_v<T, bool>) {
            if (type == SQLITE_INTEGER) {
                return sqlite3_column_int64(statement_, i) != 0;
            }
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (type == SQLITE_TEXT) {
                const auto* text =
                    reinterpret_cast<const char*>(sqlite3_column_text(statement_, i));
                return std::string(text,
                                   static_cast<std::size_t>(sqlite3_column_bytes(statement_, i)));
            }
        }
        // Every other case (date-times, reals, a text where a number belongs) by the shared rules.
        return readOther<T>(i);
    }

    template <typename T>
    T readOther(int i) {
        try {
            return readAs<T>(value(i));
        } catch (const RowMappingError& e) {
            failConvert(i, e);
        }
    }

    SqlValue value(int i) const;
    [[noreturn]] void failNull(int i) const;
    [[noreturn]] void failConvert(int i, const RowMappingError& e) const;

    sqlite3_stmt* statement_;
    int next_ = 0;
};

// A statement of its own (not the session's cache): prepared, bound with integers, stepped.
class RowQuery {
  public:
    RowQuery(Session& session, std::string_view sql);

    void bind(int index, std::int64_t value);
    // The next row, or nullopt at the end; failures throw SqliteException.
    std::optional<ColumnCursor> next();

  private:
    sqlite3* handle_;
    std::string sql_;
    SqliteStatement statement_;
};

}  // namespace kestrova::db
