/*
 * Turns a caught failure into the two texts the home screen shows, a message with advice and the
 * folded details. The entry point at the end rethrows the exception to learn its type. For a
 * SQLite failure, one switch picks the message, a second the explanation and a third the code
 * name, each on the same primary result code. Nothing is kept between calls.
 */
#include "features/home_screen/logic/notes_load_error_text.h"

#include <sqlite3.h>

#include <cerrno>
#include <string>

#include "db/query/errors.h"

namespace kestrova::home {

namespace {

constexpr const char* kDamaged =
    "The notes database on this computer is damaged, so Kestrova can't read it. Try again; if it "
    "keeps failing, start over with a fresh database (the damaged file is kept).";
constexpr const char* kNotAllowed =
    "Kestrova isn't allowed to use its notes database. Check that Kestrova's data folder and the "
    "files in it can be read and written, then try again.";
constexpr const char* kFull =
    "This computer is out of space, so Kestrova can't use its notes database. Free up some "
    "space, then try again.";
constexpr const char* kBusy =
    "Another program is holding Kestrova's notes database. Close it, then try again.";
constexpr const char* kDisk =
    "Kestrova couldn't read its notes database from the disk. Check that the disk is connected "
    "and working, then try again.";
// Covers SQLite codes without a message of their own and also failures that didn't come from
// SQLite.
constexpr const char* kOther =
    "Something went wrong while reading your notes. Try again; if it keeps failing, quit and "
    "reopen Kestrova.";

const char* messageFor(const db::SqliteException& e) {
    // Tested before SQLite's code because a full disk can also surface as a general I/O error:
    // SQLITE_IOERR with ENOSPC gives the advice to free up space, not the one to check the disk.
    if (e.systemErrno() == ENOSPC) {
        return kFull;
    }
    switch (e.primaryCode()) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return kDamaged;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return kNotAllowed;
        case SQLITE_FULL:
            return kFull;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return kBusy;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            return kDisk;
        default:
            return kOther;
    }
}

// What went wrong, in a sentence, for the folded details: the message above says what to do.
const char* explanationFor(const db::SqliteException& e) {
    // This test has to stay first here as well. If only messageFor had it, the message could speak
    // of missing space while the details spoke of a failed read.
    if (e.systemErrno() == ENOSPC) {
        return "The disk that holds the notes database has no free space left.";
    }
    // Finer than the switch in messageFor: SQLITE_CORRUPT and SQLITE_NOTADB share a message but
    // get separate sentences here, and so do SQLITE_IOERR and SQLITE_CANTOPEN. A code added there
    // needs a case here and in codeName too, or its details fall back to the general wording.
    switch (e.primaryCode()) {
        case SQLITE_CORRUPT:
            return "Part of the notes database file is damaged: some of what it holds can't be "
                   "read back.";
        case SQLITE_NOTADB:
            return "The notes database file isn't a database Kestrova can read: it may have been "
                   "overwritten or cut short.";
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "The system refused Kestrova access to the notes database file.";
        case SQLITE_FULL:
            return "The notes database file couldn't grow: the disk is full.";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "The notes database file is in use by something else right now.";
        case SQLITE_IOERR:
            return "Reading the notes database file from the disk failed.";
        case SQLITE_CANTOPEN:
            return "The notes database file couldn't be opened.";
        default:
            return "The notes database answered with an error Kestrova doesn't expect.";
    }
}

// SQLite's name of a primary result code, for the one technical line.
std::string codeName(int primary) {
    switch (primary) {
        case SQLITE_CORRUPT:
            return "SQLITE_CORRUPT";
        case SQLITE_NOTADB:
            return "SQLITE_NOTADB";
        case SQLITE_READONLY:
            return "SQLITE_READONLY";
        case SQLITE_PERM:
            return "SQLITE_PERM";
        case SQLITE_AUTH:
            return "SQLITE_AUTH";
        case SQLITE_FULL:
            return "SQLITE_FULL";
        case SQLITE_BUSY:
            return "SQLITE_BUSY";
        case SQLITE_LOCKED:
            return "SQLITE_LOCKED";
        case SQLITE_IOERR:
            return "SQLITE_IOERR";
        case SQLITE_CANTOPEN:
            return "SQLITE_CANTOPEN";
        // Codes that end up here can still be told apart by the number detailsFor puts after the
        // name.
        default:
            return "SQLite error";
    }
}

// The details: the sentence and SQLite's code. Never the statement or SQLite's own text, which
// go to the error log.
std::string detailsFor(const db::SqliteException& e) {
    // The name comes from the primary code and the number from the extended one, so a failed read
    // shows as "SQLITE_IOERR (266)", and with errno 5 as "SQLITE_IOERR (266), errno 5".
    std::string line = codeName(e.primaryCode()) + " (" + std::to_string(e.extendedCode()) + ")";
    if (e.systemErrno() != 0) {
        line += ", errno " + std::to_string(e.systemErrno());
    }
    return std::string(explanationFor(e)) + "\n" + line;
}

}  // namespace

NotesLoadErrorText notesLoadErrorText(const std::exception_ptr& error) {
    // Rethrowing a null pointer is undefined behaviour, so it is answered first, with two empty
    // strings.
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const db::SqliteException& e) {
        return {messageFor(e), detailsFor(e)};
    } catch (const std::exception& e) {
        // The text of what() is copied into the result here, so it outlives the exception.
        return {kOther, e.what()};
    } catch (...) {
        return {kOther, "Unknown error"};
    }
}

}  // namespace kestrova::home
