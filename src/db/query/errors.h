// The failures of the database layer. SqliteException keeps SQLite's extended result code and
// errno so callers classify by code; its text starts "SqliteException(<code>): " followed by
// SQLite's message and, when known, the statement. The other types cover refusals that never
// reach SQLite (integrity check, closed database) and rows that cannot be read.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace kestrova::db {

class SqliteException : public std::runtime_error {
  public:
    SqliteException(int extendedCode, std::string sqliteMessage, std::string sql = {},
                    int systemErrno = 0);

    // The error of the last failed call on `handle`: extended code, message and errno.
    static SqliteException fromHandle(sqlite3* handle, int resultCode, std::string_view sql = {});

    int extendedCode() const noexcept { return extendedCode_; }
    // The primary result code (the low eight bits), e.g. SQLITE_CONSTRAINT.
    int primaryCode() const noexcept { return extendedCode_ & 0xff; }
    int systemErrno() const noexcept { return systemErrno_; }
    const std::string& sqliteMessage() const noexcept { return sqliteMessage_; }
    const std::string& sql() const noexcept { return sql_; }

  private:
    int extendedCode_;
    int systemErrno_;
    std::string sqliteMessage_;
    std::string sql_;
};

// One column that a value to write cannot have: reported under the member name.
struct IntegrityFailure {
    std::string member{};
    std::string message{};
    friend bool operator==(const IntegrityFailure&, const IntegrityFailure&) = default;
};

inline constexpr std::string_view kNotNullableMessage =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be "
    "inserted.";
inline constexpr std::string_view kRequiredMessage = "This value was required, but isn't present";

// A value refused by the integrity check before SQLite was reached. The text is
// "Sorry, <value text> cannot be used for that because: \n" and one "• member: text\n" per failure.
class InvalidDataError : public std::invalid_argument {
  public:
    InvalidDataError(std::string_view valueText, std::vector<IntegrityFailure> failures);
    const std::vector<IntegrityFailure>& failures() const noexcept { return failures_; }

  private:
    std::vector<IntegrityFailure> failures_;
};

// A result row that cannot become a row value (a required column missing or NULL, a value its
// kind cannot take).
class RowMappingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A single-row query that found no row or more than one.
class RowCountError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A statement sent after close().
class DatabaseClosedError : public std::logic_error {
  public:
    DatabaseClosedError() : std::logic_error("The database has been closed") {}
};

}  // namespace kestrova::db
