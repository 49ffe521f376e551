// What the home screen says when the notes cannot be read: a plain sentence chosen by the kind of
// failure (by SQLite's result code, never by its message), and for the "Details" the view folds
// away what went wrong in words with SQLite's code name. The statement and SQLite's own text are
// for the error log, not for the screen.
#pragma once

#include <exception>
#include <string>

namespace kestrova::home {

struct NotesLoadErrorText {
    std::string message;  // what happened and what to do, for anyone
    std::string details;  // what went wrong, in a sentence, then "SQLITE_CORRUPT (11)"
    bool operator==(const NotesLoadErrorText&) const = default;
};

NotesLoadErrorText notesLoadErrorText(const std::exception_ptr& error);

}  // namespace kestrova::home
