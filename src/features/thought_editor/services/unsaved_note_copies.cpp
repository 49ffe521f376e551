#include "features/thought_editor/services/unsaved_note_copies.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "core/platform/app_directories.h"
#include "core/platform/atomic_file.h"
#include "db/query/errors.h"

namespace kestrova::thought_editor {

std::string describeWriteFailure(std::exception_ptr error) {
    int code = 0;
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

UnsavedNoteCopies::UnsavedNoteCopies(std::optional<std::filesystem::path> folder)
    : folder_(std::move(folder)) {}

std::filesystem::path UnsavedNoteCopies::folder() const {
    return folder_ ? *folder_ : applicationSupportDirectory() / "unsaved-notes";
}

std::filesystem::path UnsavedNoteCopies::copyPath(std::int64_t thoughtId) const {
    return folder() / ("note-" + std::to_string(thoughtId) + ".md");
}

Task<std::optional<std::filesystem::path>> UnsavedNoteCopies::keep(std::int64_t thoughtId,
                                                                   std::string title,
                                                                   std::string markdown,
                                                                   std::string reason) {
    const int generation = nextGeneration_++;
    const std::weak_ptr<bool> alive = alive_;
    auto& note = notes_[thoughtId];
    note.title = title;
    note.reason = std::move(reason);
    note.generation = generation;
    std::filesystem::path path;
    try {
        path = copyPath(thoughtId);
    } catch (...) {
        debugLog("No folder for the unsaved note copy: ", {}, std::current_exception());
        co_return std::nullopt;
    }
    std::string text = title.empty() ? std::move(markdown) : "# " + title + "\n\n" + markdown;
    // Copies are written one after another, so an older text never lands over a newer one.
    auto previous = std::exchange(tail_, std::make_shared<Completer<void>>());
    const auto mine = tail_;
    if (previous) {
        auto waiting = previous->future();
        co_await std::move(waiting);
    }
    if (alive.expired()) {
        mine->complete();
        co_return std::nullopt;
    }
    auto writing = compute([path, text = std::move(text)]() -> bool {
        try {
            std::filesystem::create_directories(path.parent_path());
            writeFileAtomically(path, text);
            return true;
        } catch (...) {
            debugLog("Could not keep the unsaved note copy: ", {}, std::current_exception());
            return false;
        }
    });
    const bool written = co_await std::move(writing);
    mine->complete();
    if (alive.expired()) {
        co_return std::nullopt;
    }
    // The copy on disk may be older than the note's latest keep (or the note saved since):
    // only the latest keep names its file.
    const auto it = notes_.find(thoughtId);
    if (it == notes_.end()) {
        co_return std::nullopt;
    }
    if (!written || it->second.generation != generation) {
        co_return std::nullopt;
    }
    it->second.copy = path;
    co_return path;
}

Task<void> UnsavedNoteCopies::settled() {
    const std::weak_ptr<bool> alive = alive_;
    while (!alive.expired() && tail_ && !tail_->isCompleted()) {
        auto waiting = tail_->future();
        co_await std::move(waiting);
    }
}

void UnsavedNoteCopies::release(std::int64_t thoughtId) {
    const auto it = notes_.find(thoughtId);
    if (it == notes_.end()) {
        return;
    }
    notes_.erase(it);
    std::filesystem::path path;
    try {
        path = copyPath(thoughtId);
    } catch (...) {
        return;
    }
    // After every copy queued before it; a keep that came since wins.
    auto previous = std::exchange(tail_, std::make_shared<Completer<void>>());
    spawn(
        [](UnsavedNoteCopies* self, std::weak_ptr<bool> alive, std::int64_t id,
           std::filesystem::path path, std::shared_ptr<Completer<void>> previous,
           std::shared_ptr<Completer<void>> mine) -> Task<void> {
            if (previous) {
                auto waiting = previous->future();
                co_await std::move(waiting);
            }
            if (!alive.expired() && !self->notes_.contains(id)) {
                auto removing = compute([path] {
                    std::error_code ignored;
                    std::filesystem::remove(path, ignored);
                });
                co_await std::move(removing);
            }
            mine->complete();
        }(this, alive_, thoughtId, std::move(path), std::move(previous), tail_),
        "unsaved note copy removal");
}

}  // namespace kestrova::thought_editor
