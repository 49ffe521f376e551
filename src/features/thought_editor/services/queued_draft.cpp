/*
 * Hands a draft's forms from the main thread to the worker under a mutex, so that either `start()`
 * or `cover()` decides what becomes of them. After `start()`, `cover()` changes nothing; after
 * `cover()`, `start()` returns null.
 */
#include "features/thought_editor/services/queued_draft.h"

#include <utility>

namespace kestrova::thought_editor {

std::shared_ptr<const ThoughtDraftSnapshot> QueuedDraft::start() {
    const std::lock_guard lock(mutex_);
    started_ = true;
    return forms_;
}

void QueuedDraft::cover() {
    std::shared_ptr<const ThoughtDraftSnapshot> dropped;
    {
        const std::lock_guard lock(mutex_);
        if (started_) {
            return;
        }
        dropped = std::move(forms_);
        forms_.reset();
    }
    // Freed here, outside the lock, when nothing else holds them.
}

std::shared_ptr<const ThoughtDraftSnapshot> QueuedDraft::forms() const {
    const std::lock_guard lock(mutex_);
    return forms_;
}

void QueuedDrafts::queued(std::int64_t thoughtId, const std::shared_ptr<QueuedDraft>& draft) {
    // Weak, so the map does not keep a finished draft's forms in memory.
    std::weak_ptr<QueuedDraft>& last = last_[thoughtId];
    if (const std::shared_ptr<QueuedDraft> earlier = last.lock()) {
        earlier->cover();
    }
    last = draft;
}

}  // namespace kestrova::thought_editor
