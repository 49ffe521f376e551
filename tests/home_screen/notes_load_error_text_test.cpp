// The home screen's words for notes that cannot be read: chosen by SQLite's code; the details say
// what went wrong in words and name the code, never the statement.
#include "features/home_screen/logic/notes_load_error_text.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <stdexcept>

#include "db/query/errors.h"

namespace kestrova::home {
namespace {

// Each failure goes in as an exception_ptr, so the function has to tell the kinds apart by
// rethrowing or inspecting what it holds. One row is not a SQLite error at all and must still get
// a sentence.
TEST(NotesLoadErrorText, EachKindOfFailureGetsASentenceAndDetailsInWords) {
    const std::string sql(2000, 'S');  // a long statement never reaches the sentence
    struct Case {
        std::exception_ptr error;
        const char* says;
    };
    // The checks after the loop pick cases[0] and cases[3] by position, so new rows belong at the
    // end. Row 3 carries an I/O code together with ENOSPC and must speak of space, while the plain
    // read failure speaks of the disk.
    const Case cases[] = {
        {std::make_exception_ptr(db::SqliteException(SQLITE_CORRUPT, "malformed", sql)), "damaged"},
        {std::make_exception_ptr(db::SqliteException(SQLITE_NOTADB, "not a database")), "damaged"},
        {std::make_exception_ptr(db::SqliteException(SQLITE_READONLY_DBMOVED, "readonly")),
         "isn't allowed"},
        {std::make_exception_ptr(db::SqliteException(SQLITE_IOERR_WRITE, "disk", {}, ENOSPC)),
         "out of space"},
        {std::make_exception_ptr(db::SqliteException(SQLITE_BUSY, "locked")), "Another program"},
        {std::make_exception_ptr(db::SqliteException(SQLITE_IOERR_READ, "disk I/O")), "the disk"},
        {std::make_exception_ptr(std::runtime_error("odd")), "Something went wrong"},
    };
    for (const Case& c : cases) {
        const NotesLoadErrorText text = notesLoadErrorText(c.error);
        // Only a telling fragment is matched, so the rest of the sentence can be reworded freely.
        EXPECT_NE(text.message.find(c.says), std::string::npos) << text.message;
        EXPECT_EQ(text.message.find("Sqlite"), std::string::npos) << text.message;
        EXPECT_EQ(text.message.find("SSS"), std::string::npos);
        EXPECT_FALSE(text.details.empty());
        EXPECT_EQ(text.details.find("SSS"), std::string::npos) << text.details;
        EXPECT_EQ(text.details.find("SqliteException"), std::string::npos) << text.details;
    }
    // Compared whole, since the order counts too: words first, then a line break, then the code's
    // name and number.
    EXPECT_EQ(notesLoadErrorText(cases[0].error).details,
              "Part of the notes database file is damaged: some of what it holds can't be read "
              "back.\nSQLITE_CORRUPT (11)");
    // ENOSPC is 28 on Linux; the system's own error number has to reach the details.
    EXPECT_NE(notesLoadErrorText(cases[3].error).details.find("errno 28"), std::string::npos);
    // No error gives the default value, with no fallback sentence.
    EXPECT_EQ(notesLoadErrorText(nullptr), NotesLoadErrorText{});
}

}  // namespace
}  // namespace kestrova::home
