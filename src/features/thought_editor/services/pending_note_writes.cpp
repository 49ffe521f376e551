/*
 * Keeps for each note a list of completers, one per write still running. `track` adds a completer
 * and starts the write, `runAndRelease` completes and removes it, and the waiters await the
 * futures and look again until nothing is left. Callbacks and loops can outlive the registry, so
 * they test a weak pointer to `alive_` before they touch its members.
 */
#include "features/thought_editor/services/pending_note_writes.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace kestrova::thought_editor {
namespace {

Task<void> runAndRelease(Task<void> write, std::shared_ptr<Completer<void>> done,
                         std::function<void()> release) {
    try {
        co_await std::move(write);
    } catch (...) {
        // The writer reports its own failure; the registry only tells that it ended.
    }
    // Reached after a failed write too, so a failure does not leave a waiter hanging.
    done->complete();
    release();
}

}  // namespace

void PendingNoteWrites::track(std::int64_t thoughtId, Task<void> write) {
    auto& list = pending_[thoughtId];
    if (!list) {
        list = std::make_shared<Entries>();
    }
    auto done = std::make_shared<Completer<void>>();
    list->push_back(done);
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<Entries> registered = list;
    auto release = [this, alive, registered, done, thoughtId] {
        if (alive.expired()) {
            return;
        }
        const auto entries = registered.lock();
        if (!entries) {
            return;
        }
        std::erase(*entries, done);
        const auto it = pending_.find(thoughtId);
        // The map entry goes only if it is still this very list; another list under the same id
        // stays.
        if (entries->empty() && it != pending_.end() && it->second == entries) {
            pending_.erase(it);
        }
    };
    spawn(runAndRelease(std::move(write), done, std::move(release)), "pending note write");
}

Task<void> PendingNoteWrites::waitFor(std::int64_t thoughtId) {
    std::weak_ptr<bool> alive = alive_;
    while (!alive.expired()) {
        const auto it = pending_.find(thoughtId);
        if (it == pending_.end() || it->second->empty()) {
            co_return;
        }
        // A copy, because `track` and `release` change the list while this loop is suspended. With
        // A and B in the copy and C added meanwhile, the next turn of the outer loop finds C.
        const Entries snapshot = *it->second;
        for (const auto& entry : snapshot) {
            co_await entry->future();
        }
    }
}

Task<void> PendingNoteWrites::waitForAll() {
    std::weak_ptr<bool> alive = alive_;
    while (!alive.expired()) {
        const auto it = std::find_if(pending_.begin(), pending_.end(),
                                     [](const auto& entry) { return !entry.second->empty(); });
        if (it == pending_.end()) {
            co_return;
        }
        // The map may have changed after this wait, so the search starts again from its beginning.
        auto waiting = waitFor(it->first);
        co_await std::move(waiting);
    }
}

std::size_t PendingNoteWrites::pendingCount(std::int64_t thoughtId) const {
    const auto it = pending_.find(thoughtId);
    return it == pending_.end() ? 0 : it->second->size();
}

}  // namespace kestrova::thought_editor
