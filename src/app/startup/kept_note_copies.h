// The copies a note's text was kept in when the database refused it (see unsaved_note_copies.h:
// "unsaved-notes/note-<id>.md", the title as a "# " line, a blank line, then the text), as a
// later start finds them. Each is offered back: restored into its note, or let go. A copy goes
// from the disk only once its text is stored in a note or the user let it go.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::app {

struct KeptNoteCopy {
    std::int64_t thoughtId = 0;
    std::filesystem::path file;
    std::string title;  // empty for a note kept without one
    std::string markdown;
};

// The title and text of a copy's content.
KeptNoteCopy parseKeptNoteCopy(std::int64_t thoughtId, std::filesystem::path file,
                               const std::string& content);

// The copies in `folder`, by note id; files of other names and unreadable ones are skipped.
// Blocking: call on a worker.
std::vector<KeptNoteCopy> findKeptNoteCopies(const std::filesystem::path& folder);

// The copies in every folder (the first one, then the fallbacks a full or read-only disk sent
// copies to). When two folders hold a copy of one note, the newer file is the note's copy and the
// older one is removed. Blocking: call on a worker.
std::vector<KeptNoteCopy> findKeptNoteCopies(const std::vector<std::filesystem::path>& folders);

// The copies worth offering, from all `folders`: a copy whose note already holds its text (its
// removal was cut short) is removed without asking.
Task<std::vector<KeptNoteCopy>> keptNoteCopiesToOffer(
    std::shared_ptr<notes::ThoughtsRepository> thoughts,
    std::vector<std::filesystem::path> folders);

// Puts the copy's title and text into its note, or into a new note when that one was deleted,
// then removes the copy. Returns the id of the note that holds the text. A failed write keeps
// the copy and passes the failure on.
Task<std::int64_t> restoreKeptNoteCopy(std::shared_ptr<notes::ThoughtsRepository> thoughts,
                                       KeptNoteCopy copy);

// Removes the copy (the user let it go). Blocking, but a single unlink.
void dismissKeptNoteCopy(const KeptNoteCopy& copy);

}  // namespace kestrova::app
