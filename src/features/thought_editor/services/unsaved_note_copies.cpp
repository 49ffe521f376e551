/*
 * Writes texts the database refused to private files and deletes a note's file once the note is
 * released. keep records the text in notes_, waits its turn, has a worker try the folders in
 * order, and returns the path only if it is still the note's latest keep. release forgets the note
 * at once and queues the deletion behind earlier writes. Turns form a chain: a job swaps its own
 * completer into tail_, waits for the one it took out, and must complete its own, or later jobs
 * and settled would wait forever. Resumed coroutines check alive_ before touching members.
 */
#include "features/thought_editor/services/unsaved_note_copies.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "core/platform/app_directories.h"
#include "core/platform/atomic_file.h"
#include "core/platform/file_system_error.h"
#include "db/query/errors.h"

namespace kestrova::thought_editor {
namespace {

namespace fs = std::filesystem;

// The folder exists, is a folder (not a link to one) and only its owner, the user, can enter it.
// The fallbacks live in places other users can write to (the temporary folder): a folder there
// that someone else made, or a link they planted, is refused rather than written into.
void makePrivateFolder(const fs::path& folder) {
    struct stat st {};
    // lstat describes a link itself, not its target, so a link to a folder fails the S_ISDIR test
    // below.
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            throw FileSystemError(errno, folder, "look at");
        }
        // EEXIST is accepted because something may appear between the two calls; the second lstat
        // then puts it through the same type and owner checks as a folder found at the start.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            throw FileSystemError(errno, folder, "create folder");
        }
        if (::lstat(folder.c_str(), &st) != 0) {
            throw FileSystemError(errno, folder, "look at");
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        throw FileSystemError(ENOTDIR, folder, "use as a folder");
    }
    if (st.st_uid != ::geteuid()) {
        throw FileSystemError(EPERM, folder, "use a folder another user owns");
    }
    // Mode 0755 leaves 055 under this mask and is tightened to 0700; a folder already at 0700
    // leaves 0 and is not touched.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        throw FileSystemError(errno, folder, "make private");
    }
}

// Neither prefix begins with the other, so a file name can match only one and the sign of its id
// is never ambiguous.
constexpr std::string_view kNotePrefix = "note-";
constexpr std::string_view kNewNotePrefix = "new-note-";
constexpr std::string_view kSuffix = ".md";

}  // namespace

// The sign moves into the prefix: 42 gives "note-42.md" and -42 gives "new-note-42.md".
// noteCopyIdOf must be able to read back what is built here, so change the two together.
std::string noteCopyFileName(std::int64_t thoughtId) {
    return thoughtId < 0 ? std::string(kNewNotePrefix) + std::to_string(-thoughtId) + ".md"
                         : std::string(kNotePrefix) + std::to_string(thoughtId) + ".md";
}

std::optional<std::int64_t> noteCopyIdOf(std::string_view name) {
    const bool made = name.starts_with(kNotePrefix);
    if ((!made && !name.starts_with(kNewNotePrefix)) || !name.ends_with(kSuffix)) {
        return std::nullopt;
    }
    const std::size_t prefix = made ? kNotePrefix.size() : kNewNotePrefix.size();
    // A name such as "note-.md" has both ends but no digits between them.
    if (name.size() <= prefix + kSuffix.size()) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix, name.size() - prefix - kSuffix.size());
    // Eighteen digits always fit in 64 bits, so with the digits-only test stoll can neither
    // overflow nor throw on a strange file name.
    if (digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const std::int64_t id = std::stoll(std::string(digits));
    // Zero has no negative, so "new-note-0.md" would otherwise yield the same id as "note-0.md".
    if (!made && id == 0) {
        return std::nullopt;
    }
    return made ? id : -id;
}

std::string describeWriteFailure(std::exception_ptr error) {
    int code = 0;
    // Rethrowing is the way to get at the type behind an exception_ptr. A null pointer or an
    // exception of another type leaves the code at 0, which ends in the default message.
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const db::SqliteException& e) {
        code = e.primaryCode();
    } catch (...) {
    }
    switch (code) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_CANTOPEN:
            return "The notes database can't be written to (it is read-only or its folder is "
                   "locked). Check the permissions of kestrova_db.sqlite, then restart the app.";
        case SQLITE_FULL:
            return "The disk is full. Free some space; your next change saves again.";
        case SQLITE_IOERR:
            return "The disk reported an error while saving. Check the drive; your next change "
                   "tries again.";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "The notes database is busy. Your next change tries again.";
        default:
            return "Your changes could not be saved. Your next change tries again.";
    }
}

void writeNoteCopyFile(const fs::path& file, std::string_view text) {
    const fs::path folder = file.parent_path();
    // The folder above is checked too: a fallback's shared part must be the user's own as well.
    if (folder.has_parent_path()) {
        // mkdir makes a single level, so the parent has to come first. Folders above the parent
        // must already exist; otherwise this throws.
        makePrivateFolder(folder.parent_path());
    }
    makePrivateFolder(folder);
    writeFileAtomically(file, text);
}

std::string unsavedNotesClipboardText(const std::map<std::int64_t, UnsavedNote>& notes) {
    std::string text;
    for (const auto& [id, note] : notes) {
        // Each note adds at least its heading, so an empty text means the first note and no rule
        // line is needed yet. The map's order puts ids below zero, the notes never made, ahead of
        // stored ones.
        if (!text.empty()) {
            text += "\n\n---\n\n";
        }
        text += "# " + (note.title.empty() ? std::string("Untitled note") : note.title) + "\n\n";
        text += note.markdown;
    }
    return text;
}

UnsavedNoteCopies::UnsavedNoteCopies(std::optional<fs::path> folder,
                                     std::optional<std::vector<fs::path>> fallbacks,
                                     NoteCopyWriter writer)
    : folder_(std::move(folder)), fallbacks_(std::move(fallbacks)), writer_(std::move(writer)) {
    // Filling in the default here lets the worker call the writer without testing it; calling an
    // empty std::function would throw.
    if (!writer_) {
        writer_ = writeNoteCopyFile;
    }
}

fs::path UnsavedNoteCopies::folder() const {
    return folder_ ? *folder_ : applicationSupportDirectory() / "unsaved-notes";
}

fs::path UnsavedNoteCopies::copyPath(std::int64_t thoughtId) const {
    return folder() / noteCopyFileName(thoughtId);
}

std::vector<fs::path> UnsavedNoteCopies::folders() const {
    std::vector<fs::path> all;
    std::optional<fs::path> support;
    try {
        all.push_back(folder());
        // With a folder given, support stays empty, so unless fallbacks were passed too the list
        // holds that folder alone.
        support = folder_ ? std::nullopt : std::optional<fs::path>(all.back().parent_path());
    } catch (...) {
        // The application-support folder cannot even be made (a full or read-only disk): the
        // fallbacks still take the copy, under the name that folder would have had.
        debugLog("No folder for the unsaved note copies: ", {}, std::current_exception());
        if (!folder_) {
            const char* data = std::getenv("XDG_DATA_HOME");
            support = fs::path(data != nullptr ? data : "") / kApplicationId;
        }
    }
    if (fallbacks_) {
        all.insert(all.end(), fallbacks_->begin(), fallbacks_->end());
    } else if (support) {
        for (fs::path& f : fallbackNoteCopyFolders(*support)) {
            all.push_back(std::move(f));
        }
    }
    return all;
}

Task<std::optional<fs::path>> UnsavedNoteCopies::keep(std::int64_t thoughtId, std::string title,
                                                      std::string markdown, std::string reason) {
    const int generation = nextGeneration_++;
    const std::weak_ptr<bool> alive = alive_;
    // This reference is good only until the first co_await: a release during the wait erases the
    // entry. The code after the waits looks the note up again.
    auto& note = notes_[thoughtId];
    note.title = title;
    note.markdown = markdown;
    note.reason = std::move(reason);
    note.generation = generation;
    // The list is built before joining the queue, while the object surely exists, and an exception
    // here cannot leave a completer in tail_ that nobody completes.
    const std::vector<fs::path> candidates = folders();
    std::string text = title.empty() ? std::move(markdown) : "# " + title + "\n\n" + markdown;
    // Copies are written one after another, so an older text never lands over a newer one.
    auto previous = std::exchange(tail_, std::make_shared<Completer<void>>());
    const auto mine = tail_;
    if (previous) {
        auto waiting = previous->future();
        co_await std::move(waiting);
    }
    // The object may have been destroyed during the wait. The completer is shared, so it can still
    // wake the next job without touching a member.
    if (alive.expired()) {
        mine->complete();
        co_return std::nullopt;
    }
    // The lambda owns copies of all it uses, so the worker never reaches into the object. If the
    // first of three folders throws and the second takes the text, the result is 1 and the files
    // of that name in the first and third are removed. If all refuse, nothing is removed and an
    // older copy stays.
    auto writing = compute([candidates, name = noteCopyFileName(thoughtId), text = std::move(text),
                            writer = writer_]() -> std::optional<std::size_t> {
        std::optional<std::size_t> written;
        for (std::size_t i = 0; i < candidates.size() && !written; ++i) {
            try {
                writer(candidates[i] / name, text);
                written = i;
            } catch (...) {
                debugLog("Could not keep the unsaved note copy in " + candidates[i].string() + ": ",
                         {}, std::current_exception());
            }
        }
        if (written) {
            // An older copy elsewhere (written before this folder refused) would be offered
            // beside the newer one at the next start.
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                // Removal is best effort: the error_code form does not throw, so a failure here
                // cannot turn a successful write into a failed one.
                std::error_code ignored;
                if (i != *written) {
                    fs::remove(candidates[i] / name, ignored);
                }
            }
        }
        return written;
    });
    const std::optional<std::size_t> written = co_await std::move(writing);
    mine->complete();
    if (alive.expired()) {
        co_return std::nullopt;
    }
    // The copy on disk may be older than the note's latest keep (or the note saved since):
    // only the latest keep names its file.
    const auto it = notes_.find(thoughtId);
    // If keep 4 finishes after keep 5 was recorded, the entry holds 5 and keep 4 returns nothing,
    // although its file was written. A release followed by a new keep is caught the same way,
    // since generations are not reused.
    if (it == notes_.end() || !written || it->second.generation != generation) {
        co_return std::nullopt;
    }
    it->second.copy = candidates[*written] / noteCopyFileName(thoughtId);
    it->second.copyIsTemporary = *written > 0;
    co_return it->second.copy;
}

Task<void> UnsavedNoteCopies::settled() {
    const std::weak_ptr<bool> alive = alive_;
    // Looping is needed because another job may have replaced tail_ during the wait. The alive
    // test comes first, as the object may be gone by then.
    while (!alive.expired() && tail_ && !tail_->isCompleted()) {
        auto waiting = tail_->future();
        co_await std::move(waiting);
    }
}

std::int64_t UnsavedNoteCopies::idForNewNote() {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The second bound keeps ids strictly falling when the clock stands still or goes back: after
    // -1000, a reading of 1000 or 990 gives -1001.
    lastNewNoteId_ = std::min<std::int64_t>(-std::max<std::int64_t>(micros, 1), lastNewNoteId_ - 1);
    return lastNewNoteId_;
}

void UnsavedNoteCopies::release(std::int64_t thoughtId) {
    const auto it = notes_.find(thoughtId);
    // An id without an entry queues nothing, so its files, if there are any, stay on disk.
    if (it == notes_.end()) {
        return;
    }
    notes_.erase(it);
    std::vector<fs::path> files;
    for (const fs::path& f : folders()) {
        files.push_back(f / noteCopyFileName(thoughtId));
    }
    // After every copy queued before it; a keep that came since wins.
    auto previous = std::exchange(tail_, std::make_shared<Completer<void>>());
    // The coroutine takes its values as parameters because they are moved into its frame; captures
    // would die with the temporary lambda while it is suspended.
    spawn(
        [](UnsavedNoteCopies* self, std::weak_ptr<bool> alive, std::int64_t id,
           std::vector<fs::path> files, std::shared_ptr<Completer<void>> previous,
           std::shared_ptr<Completer<void>> mine) -> Task<void> {
            if (previous) {
                auto waiting = previous->future();
                co_await std::move(waiting);
            }
            // Checked at its turn, not when queued, so a note kept again meanwhile retains its
            // file. A keep arriving during the removal waits behind it and writes afterwards.
            if (!alive.expired() && !self->notes_.contains(id)) {
                auto removing = compute([files] {
                    for (const fs::path& file : files) {
                        std::error_code ignored;
                        fs::remove(file, ignored);
                    }
                });
                co_await std::move(removing);
            }
            mine->complete();
        }(this, alive_, thoughtId, std::move(files), std::move(previous), tail_),
        "unsaved note copy removal");
}

}  // namespace kestrova::thought_editor
