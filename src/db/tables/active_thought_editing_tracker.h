// ActiveThoughtEditingTracker: which notes are being edited right now, shared by every editor
// of the process. The sync import asks it before it overwrites a note, so that a note open in
// an editor, or edited locally within the last 300 seconds, is never replaced under the user.
// Used on the main thread only; it holds no lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>

#include "core/time/date_time.h"

namespace kestrova::db {

class ActiveThoughtEditingTracker {
  public:
    using Clock = std::function<DateTime()>;

    // A local edit counts as recent for this long, the bound included.
    static constexpr Duration kRecentEditWindow = std::chrono::seconds(300);
    // Past this many tracked notes, a recorded edit prunes the stale entries.
    static constexpr std::size_t kPruneThreshold = 63;

    // The process-wide tracker.
    static ActiveThoughtEditingTracker& instance();

    explicit ActiveThoughtEditingTracker(Clock clock = &DateTime::now);

    // "thought-editor-" followed by the editor's identity.
    static std::string editorKey(std::uintptr_t editorIdentity);

    // An editor shows `thoughtId` / has closed.
    void setEditorThought(const std::string& editorKey, std::int64_t thoughtId);
    void removeEditor(const std::string& editorKey);

    // Stores now as the note's last local edit; then, when more than 63 notes are tracked,
    // drops every entry older than 300 seconds.
    void recordLocalEdit(std::int64_t thoughtId);

    bool isEditingProtected(std::int64_t thoughtId);
    // Every note isEditingProtected holds now: those an editor shows and those edited recently
    // (the stale entries removed on the way, as hasRecentLocalEdit does).
    std::set<std::int64_t> editingProtectedIds();
    bool isOpenInEditor(std::int64_t thoughtId) const;
    // True when the last local edit is at most 300 s ago (or in the future); a stale entry is
    // removed on the way.
    bool hasRecentLocalEdit(std::int64_t thoughtId);

    std::size_t trackedEditCount() const noexcept { return lastLocalEditByThought_.size(); }

  private:
    Clock clock_;
    std::unordered_map<std::string, std::int64_t> cursorByEditor_;
    std::unordered_map<std::int64_t, DateTime> lastLocalEditByThought_;
};

}  // namespace kestrova::db
