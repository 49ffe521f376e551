/*
 * Builds the text and stored details of the database layer's exceptions.
 * SqliteException::fromHandle gathers code, message and errno from a connection and hands them to
 * the constructor, which formats them through describe; InvalidDataError lists its failures
 * through invalidDataText.
 */
#include "db/query/errors.h"

#include <sqlite3.h>

namespace kestrova::db {
namespace {

std::string describe(int code, std::string_view message, std::string_view sql) {
    std::string text = "SqliteException(" + std::to_string(code) + "): " + std::string(message);
    if (!sql.empty()) {
        text += "\n  Causing statement: ";
        text += sql;
    }
    return text;
}

std::string invalidDataText(std::string_view valueText,
                            const std::vector<IntegrityFailure>& failures) {
    std::string text = "Sorry, " + std::string(valueText) + " cannot be used for that because: \n";
    for (const IntegrityFailure& failure : failures) {
        text += "\u2022 " + failure.member + ": " + failure.message + "\n";
    }
    return text;
}

}  // namespace

// The base class is initialised first, so describe reads the message and the SQL before the
// members move them out.
SqliteException::SqliteException(int extendedCode, std::string sqliteMessage, std::string sql,
                                 int systemErrno)
    : std::runtime_error(describe(extendedCode, sqliteMessage, sql)),
      extendedCode_(extendedCode),
      systemErrno_(systemErrno),
      sqliteMessage_(std::move(sqliteMessage)),
      sql_(std::move(sql)) {}

SqliteException SqliteException::fromHandle(sqlite3* handle, int resultCode, std::string_view sql) {
    // Without a connection only the code is known: the message is SQLite's generic text for it and
    // errno stays 0.
    if (handle == nullptr) {
        return SqliteException(resultCode, sqlite3_errstr(resultCode), std::string(sql));
    }
    // The extended code holds the primary one in its low byte: 2067 (SQLITE_CONSTRAINT_UNIQUE) &
    // 0xff is 19, so it is kept for a resultCode of 19.
    int code = sqlite3_extended_errcode(handle);
    // A step error reports its own code; the handle's may have been reset since.
    if ((code & 0xff) != (resultCode & 0xff)) {
        code = resultCode;
    }
    return SqliteException(code, sqlite3_errmsg(handle), std::string(sql),
                           sqlite3_system_errno(handle));
}

InvalidDataError::InvalidDataError(std::string_view valueText,
                                   std::vector<IntegrityFailure> failures)
    : std::invalid_argument(invalidDataText(valueText, failures)), failures_(std::move(failures)) {}

}  // namespace kestrova::db
