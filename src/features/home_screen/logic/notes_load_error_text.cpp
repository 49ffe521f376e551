#include "features/home_screen/logic/notes_load_error_text.h"

#include <sqlite3.h>

#include <cerrno>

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
constexpr const char* kOther =
    "Something went wrong while reading your notes. Try again; if it keeps failing, quit and "
    "reopen Kestrova.";

const char* messageFor(const db::SqliteException& e) {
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

}  // namespace

NotesLoadErrorText notesLoadErrorText(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const db::SqliteException& e) {
        return {messageFor(e), e.what()};
    } catch (const std::exception& e) {
        return {kOther, e.what()};
    } catch (...) {
        return {kOther, "Unknown error"};
    }
}

}  // namespace kestrova::home
