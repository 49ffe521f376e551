// UnsavedNoteCopies: the notes whose latest text could not be written to the database, each with
// a copy of that text in a file of its own ("unsaved-notes/note-<id>.md" in the
// application-support folder), so the text survives the window closing or the process ending
// while the database refuses writes. A write of the note that reaches the database removes its
// copy. `describeWriteFailure` says what went wrong and what the user can do. Main thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/async/completer.h"
#include "core/async/task.h"

namespace kestrova::thought_editor {

// A failed write in words the user can act on: the cause (by SQLite result code) and the way
// out. Never the raw error text.
std::string describeWriteFailure(std::exception_ptr error);

struct UnsavedNote {
    std::string title;
    std::string reason;
    // Empty until the copy is on disk (or when even the copy could not be written).
    std::filesystem::path copy;
    int generation = 0;
};

class UnsavedNoteCopies {
  public:
    // `folder`: where the copies go; empty: "unsaved-notes" in the application-support folder.
    explicit UnsavedNoteCopies(std::optional<std::filesystem::path> folder = std::nullopt);

    // Remembers the note as unsaved and writes `markdown` (after the title) to its copy on a
    // worker. Returns the copy's path, or nullopt when the copy failed too (logged) or a newer
    // keep or a release came first.
    Task<std::optional<std::filesystem::path>> keep(std::int64_t thoughtId, std::string title,
                                                    std::string markdown, std::string reason);
    // The note's text reached the database: it is no longer unsaved and its copy goes.
    void release(std::int64_t thoughtId);

    // Returns once every copy and removal asked for so far is done.
    Task<void> settled();

    const std::map<std::int64_t, UnsavedNote>& notes() const { return notes_; }
    bool empty() const { return notes_.empty(); }
    std::filesystem::path copyPath(std::int64_t thoughtId) const;
    // Where the copies go (created by the first copy).
    std::filesystem::path folder() const;

  private:
    std::optional<std::filesystem::path> folder_;
    std::map<std::int64_t, UnsavedNote> notes_;
    int nextGeneration_ = 1;
    std::shared_ptr<Completer<void>> tail_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor
