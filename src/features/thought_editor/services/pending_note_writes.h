// PendingNoteWrites: the app-wide registry of note saves and draft writes still in flight, so a
// reader (the workspace discarding a blank note, the crash-safe shutdown) can wait for them.
// An entry finishes when its write finishes, whether it succeeded or failed; the notes whose
// latest text a write failed to store are kept in `unsaved()` (with a copy on disk) until a later
// write of theirs succeeds, so closing the app can ask first. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "features/thought_editor/services/unsaved_note_copies.h"

namespace kestrova::thought_editor {

class PendingNoteWrites {
  public:
    // Starts `write` now and keeps an entry for the note until it ends; its error is not kept.
    void track(std::int64_t thoughtId, Task<void> write);
    // Returns once the note has no entry, waiting also for writes registered meanwhile.
    Task<void> waitFor(std::int64_t thoughtId);
    std::size_t pendingCount(std::int64_t thoughtId) const;
    // Returns once no note has an entry.
    Task<void> waitForAll();

    UnsavedNoteCopies& unsaved() { return unsaved_; }
    const UnsavedNoteCopies& unsaved() const { return unsaved_; }

  private:
    using Entries = std::vector<std::shared_ptr<Completer<void>>>;
    std::map<std::int64_t, std::shared_ptr<Entries>> pending_;
    UnsavedNoteCopies unsaved_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor
