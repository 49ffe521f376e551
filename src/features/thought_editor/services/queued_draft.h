// QueuedDraft: a draft write waiting in the database worker's queue. An editor queues a draft
// 50 ms after each edit, and a long note's writes can take the worker longer than the pause
// between keys: every key's draft then waited in the queue with its converted forms (a 20 MB
// note's are 60 MB), and the queue was the process's growth. A later draft of the same editor
// and note, queued behind a waiting one, holds all of its text and lands after it, so the
// waiting one is dropped before it runs and its forms are freed (`QueuedDrafts`). A draft that
// has started is written as before; a save is never dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "document/serialization_cache.h"

namespace kestrova::thought_editor {

class QueuedDraft {
  public:
    explicit QueuedDraft(std::shared_ptr<const ThoughtDraftSnapshot> forms)
        : forms_(std::move(forms)) {}

    // Worker, as the job starts: the forms to write, or none when a later write covered them.
    std::shared_ptr<const ThoughtDraftSnapshot> start();
    // Main thread, once a later write of the note is queued behind this one: frees the forms
    // unless the job has started.
    void cover();
    // The forms, none once covered (the observer and a failure's copy read them after the job).
    std::shared_ptr<const ThoughtDraftSnapshot> forms() const;

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const ThoughtDraftSnapshot> forms_;
    bool started_ = false;
};

// One editor's last queued draft of each note: queueing the next one covers it.
class QueuedDrafts {
  public:
    // Call once `draft`'s job is in the worker's queue.
    void queued(std::int64_t thoughtId, const std::shared_ptr<QueuedDraft>& draft);

  private:
    std::unordered_map<std::int64_t, std::weak_ptr<QueuedDraft>> last_;
};

}  // namespace kestrova::thought_editor
