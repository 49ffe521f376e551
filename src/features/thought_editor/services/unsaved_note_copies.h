// UnsavedNoteCopies: the notes whose latest text could not be written to the database, each with
// a copy of that text in a file of its own ("unsaved-notes/note-<id>.md" in the
// application-support folder), so the text survives the window closing or the process ending
// while the database refuses writes. When that folder refuses the copy too (the same full or
// read-only disk), the copy goes to a fallback folder on another file system: the session's
// runtime folder (a memory file system kept until logout), then the temporary folder. A write of
// the note that reaches the database removes its copy. `describeWriteFailure` says what went
// wrong and what the user can do. Main thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/platform/app_directories.h"

namespace kestrova::thought_editor {

// A failed write in words the user can act on: the cause (by SQLite result code) and the way
// out. Never the raw error text.
std::string describeWriteFailure(std::exception_ptr error);

// The file name of a note's copy: "note-<id>.md", or "new-note-<n>.md" for the id -n of text
// kept for a note that was never made.
std::string noteCopyFileName(std::int64_t thoughtId);
// The id a copy's file name stands for; none for a file of another name.
std::optional<std::int64_t> noteCopyIdOf(std::string_view fileName);

struct UnsavedNote {
    std::string title;
    // The text that could not be stored, kept for the close question's "Copy text" even when no
    // copy could be written anywhere.
    std::string markdown;
    std::string reason;
    // Empty until the copy is on disk (or when even the copy could not be written).
    std::filesystem::path copy;
    // The copy is in a fallback folder, which the session's end or a restart may empty.
    bool copyIsTemporary = false;
    int generation = 0;
};

// Writes a copy's whole text to `file`, creating its folder; throws (std::system_error with the
// errno) when the folder or the file cannot be written. Runs on a worker.
using NoteCopyWriter =
    std::function<void(const std::filesystem::path& file, std::string_view text)>;

// The default writer: the folder is made private to the user (0700; one that another user owns,
// or a link, is refused), the file written atomically with mode 0600.
void writeNoteCopyFile(const std::filesystem::path& file, std::string_view text);

// The text of the notes, titles first, as the close question's "Copy text" puts it on the
// clipboard: each note as its copy file holds it, the notes apart by a rule line.
std::string unsavedNotesClipboardText(const std::map<std::int64_t, UnsavedNote>& notes);

class UnsavedNoteCopies {
  public:
    // `folder`: where the copies go; none: "unsaved-notes" in the application-support folder,
    // with `fallbackNoteCopyFolders` behind it. With a folder given, only `fallbacks` are tried
    // after it. `writer` replaces the file writing (tests make a folder refuse).
    explicit UnsavedNoteCopies(std::optional<std::filesystem::path> folder = std::nullopt,
                               std::optional<std::vector<std::filesystem::path>> fallbacks = {},
                               NoteCopyWriter writer = {});

    // Remembers the note as unsaved and writes `markdown` (after the title) to its copy on a
    // worker, in the first folder that takes it. Returns the copy's path, or nullopt when every
    // folder refused it (logged) or a newer keep or a release came first.
    Task<std::optional<std::filesystem::path>> keep(std::int64_t thoughtId, std::string title,
                                                    std::string markdown, std::string reason);
    // The note's text reached the database: it is no longer unsaved and its copy goes.
    void release(std::int64_t thoughtId);
    // An id for text kept without a note (below zero, and unlike any copy an earlier run may
    // have left: taken from the clock, so two runs never write over each other's copy).
    std::int64_t idForNewNote();

    // Returns once every copy and removal asked for so far is done.
    Task<void> settled();

    const std::map<std::int64_t, UnsavedNote>& notes() const { return notes_; }
    bool empty() const { return notes_.empty(); }
    // The copy's path in the first folder.
    std::filesystem::path copyPath(std::int64_t thoughtId) const;
    // Where the copies go first (created by the first copy).
    std::filesystem::path folder() const;
    // Every folder a copy may be in, the first one first; a later start looks in all of them.
    std::vector<std::filesystem::path> folders() const;

  private:
    std::optional<std::filesystem::path> folder_;
    std::optional<std::vector<std::filesystem::path>> fallbacks_;
    NoteCopyWriter writer_;
    std::map<std::int64_t, UnsavedNote> notes_;
    int nextGeneration_ = 1;
    std::int64_t lastNewNoteId_ = 0;
    std::shared_ptr<Completer<void>> tail_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor
