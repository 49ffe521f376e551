/*
 * Works out selection changes, age labels and message texts in free functions that keep no state
 * of their own. The selection functions take the current state and return the next one, which the
 * caller has to store. The time label tries its units from years down to minutes, and the dialog
 * and toast texts share one singular or plural rule.
 */
#include "features/archive/logic/archive_rules.h"

#include <algorithm>
#include <chrono>

namespace kestrova::archive {

// The toggled id becomes the anchor even when it is taken out: {3, 5} toggled with 5 leaves {3}
// with anchor 5, so a later Shift range starts there. Removing the last id keeps the mode active.
MultiSelectState toggleSelection(const MultiSelectState& state, std::int64_t id) {
    MultiSelectState next{true, state.selectedIds, id};
    if (!next.selectedIds.erase(id)) {
        next.selectedIds.insert(id);
    }
    return next;
}

MultiSelectState selectRange(const MultiSelectState& state, const std::vector<std::int64_t>& ids,
                             std::int64_t id) {
    const auto target = std::find(ids.begin(), ids.end(), id);
    if (target == ids.end()) {
        return state;
    }
    if (state.isActive && !state.selectedIds.empty() && state.anchorId) {
        const auto anchor = std::find(ids.begin(), ids.end(), *state.anchorId);
        if (anchor != ids.end()) {
            // The target may stand before the anchor, so both positions are put in display order
            // first. With ids 9, 4, 7, 2 and anchor 7, choosing 9 adds 9, 4 and 7, and 9 becomes
            // the new anchor.
            const auto [from, to] = std::minmax(anchor, target);
            MultiSelectState next{true, state.selectedIds, id};
            next.selectedIds.insert(from, to + 1);
            return next;
        }
    }
    return MultiSelectState{true, {id}, id};
}

namespace {

std::string counted(std::int64_t n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " ago";
}

}  // namespace

std::string archivedTimeLabel(const DateTime& archivedAt, const DateTime& now) {
    using namespace std::chrono;
    const auto elapsed = now.toLocal() - archivedAt.toLocal();
    const std::int64_t days = duration_cast<hours>(elapsed).count() / 24;
    // Years start at 366 days, so 365 days give 365 / 30 = 12 months. An archive time later than
    // now fails each test and ends as "just now".
    if (days >= 366) {
        return counted(days / 365, "year");
    }
    if (days >= 31) {
        return counted(days / 30, "month");
    }
    if (days >= 1) {
        return counted(days, "day");
    }
    if (const auto h = duration_cast<hours>(elapsed).count(); h >= 1) {
        return counted(h, "hour");
    }
    if (const auto m = duration_cast<minutes>(elapsed).count(); m >= 1) {
        return counted(m, "minute");
    }
    return "just now";
}

std::string noteNoun(std::size_t count) {
    return count == 1 ? "note" : "notes";
}

std::string recoverQuestion(std::size_t count) {
    return "Are you sure you want to recover " + std::to_string(count) + " " + noteNoun(count) +
           "?";
}

std::string deleteQuestion(std::size_t count) {
    return "Are you sure you want to permanently delete " + std::to_string(count) + " " +
           noteNoun(count) + "? This cannot be undone.";
}

std::string recoveredToast(std::size_t count) {
    return "Recovered " + std::to_string(count) + " " + noteNoun(count);
}

std::string deletedToast(std::size_t count) {
    return "Deleted " + std::to_string(count) + " " + noteNoun(count);
}

}  // namespace kestrova::archive
