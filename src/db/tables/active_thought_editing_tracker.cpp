/*
 * Answers whether a note is being edited, from two maps: editor key to the note it shows, and note
 * to the time of its last local edit. A note is protected while either map vouches for it. Queries
 * about recent edits also remove stale entries, which is why they are not const.
 */
#include "db/tables/active_thought_editing_tracker.h"

#include <utility>

namespace kestrova::db {

ActiveThoughtEditingTracker& ActiveThoughtEditingTracker::instance() {
    static ActiveThoughtEditingTracker tracker;
    return tracker;
}

ActiveThoughtEditingTracker::ActiveThoughtEditingTracker(Clock clock) : clock_(std::move(clock)) {}

std::string ActiveThoughtEditingTracker::editorKey(std::uintptr_t editorIdentity) {
    return "thought-editor-" + std::to_string(editorIdentity);
}

void ActiveThoughtEditingTracker::setEditorThought(const std::string& editorKey,
                                                   std::int64_t thoughtId) {
    // An editor holds one note at a time, so switching notes replaces the old entry. Two editors
    // may show the same note, and it stays open until both have left it.
    cursorByEditor_[editorKey] = thoughtId;
}

void ActiveThoughtEditingTracker::removeEditor(const std::string& editorKey) {
    // The edit times are untouched, so a note edited 10 seconds before closing stays protected for
    // another 290.
    cursorByEditor_.erase(editorKey);
}

void ActiveThoughtEditingTracker::recordLocalEdit(std::int64_t thoughtId) {
    const DateTime now = clock_();
    lastLocalEditByThought_[thoughtId] = now;
    // The 64th note triggers the first prune. The map can still grow beyond that when all its
    // entries are recent.
    if (lastLocalEditByThought_.size() <= kPruneThreshold) {
        return;
    }
    std::erase_if(lastLocalEditByThought_, [&](const auto& entry) {
        return now.difference(entry.second) > kRecentEditWindow;
    });
}

bool ActiveThoughtEditingTracker::isEditingProtected(std::int64_t thoughtId) {
    return isOpenInEditor(thoughtId) || hasRecentLocalEdit(thoughtId);
}

std::set<std::int64_t> ActiveThoughtEditingTracker::editingProtectedIds() {
    std::set<std::int64_t> ids;
    for (const auto& [key, id] : cursorByEditor_) {
        ids.insert(id);
    }
    const DateTime now = clock_();
    std::erase_if(lastLocalEditByThought_, [&](const auto& entry) {
        // Strictly greater, to agree with the <= in hasRecentLocalEdit: an edit exactly 300
        // seconds old is kept by both.
        return now.difference(entry.second) > kRecentEditWindow;
    });
    for (const auto& [id, at] : lastLocalEditByThought_) {
        ids.insert(id);
    }
    return ids;
}

bool ActiveThoughtEditingTracker::isOpenInEditor(std::int64_t thoughtId) const {
    for (const auto& [key, id] : cursorByEditor_) {
        if (id == thoughtId) {
            return true;
        }
    }
    return false;
}

bool ActiveThoughtEditingTracker::hasRecentLocalEdit(std::int64_t thoughtId) {
    const auto it = lastLocalEditByThought_.find(thoughtId);
    if (it == lastLocalEditByThought_.end()) {
        return false;
    }
    // A negative age (an edit stamped after now) counts as recent.
    if (clock_().difference(it->second) <= kRecentEditWindow) {
        return true;
    }
    lastLocalEditByThought_.erase(it);
    return false;
}

}  // namespace kestrova::db
