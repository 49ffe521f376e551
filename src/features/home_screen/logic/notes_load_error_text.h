// What the home screen says when the notes cannot be read: a plain sentence chosen by the kind of
// failure (by SQLite's result code, never by its message), and the raw error kept apart for the
// "Details" the view folds away.
#pragma once

#include <exception>
#include <string>

namespace kestrova::home {

struct NotesLoadErrorText {
    std::string message;  // what happened and what to do, for anyone
    std::string details;  // the error as the code saw it (SQLite's text, the statement)
    bool operator==(const NotesLoadErrorText&) const = default;
};

NotesLoadErrorText notesLoadErrorText(const std::exception_ptr& error);

}  // namespace kestrova::home
