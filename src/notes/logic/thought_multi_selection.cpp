/*
 * Computes the next multi-selection from the current one, never changing its input. Ids are
 * appended only after a membership check, which keeps them in order and without repeats. A range
 * click that has no usable end point falls back to the toggle, and keeping listed ids is done by
 * removing the others.
 */
#include "notes/logic/thought_multi_selection.h"

#include <algorithm>

namespace kestrova::home {

bool ThoughtMultiSelection::contains(std::int64_t id) const {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

ThoughtMultiSelection toggleSelection(const ThoughtMultiSelection& current, std::int64_t id,
                                      const std::vector<std::int64_t>& openIds) {
    ThoughtMultiSelection next;
    if (!current.isEmpty()) {
        next.ids = current.ids;
        const auto it = std::find(next.ids.begin(), next.ids.end(), id);
        if (it != next.ids.end()) {
            next.ids.erase(it);
        } else {
            next.ids.push_back(id);
        }
        // The anchor follows the last toggled id even when that id was just deselected: toggling 7
        // in {4, 7, 9} leaves {4, 9} anchored at 7. Removing the last id gives a selection without
        // anchor.
        if (!next.ids.empty()) {
            next.anchorId = id;
        }
        return next;
    }
    // The clicked id always ends up selected here: open panes {5, 0, 5} and a click on 8 give {5,
    // 8}, while a click on 5 gives {5}.
    for (const std::int64_t open : openIds) {
        if (open > 0 && !next.contains(open)) {
            next.ids.push_back(open);
        }
    }
    if (!next.contains(id)) {
        next.ids.push_back(id);
    }
    next.anchorId = id;
    return next;
}

ThoughtMultiSelection selectRange(const ThoughtMultiSelection& current,
                                  const std::vector<std::int64_t>& visibleIds,
                                  const std::vector<std::int64_t>& openIds, std::int64_t id) {
    const auto position = [&visibleIds](std::optional<std::int64_t> which) -> long {
        if (!which) {
            return -1;
        }
        const auto it = std::find(visibleIds.begin(), visibleIds.end(), *which);
        return it == visibleIds.end() ? -1 : static_cast<long>(it - visibleIds.begin());
    };
    const long a = position(current.anchorId);
    const long c = position(id);
    if (a < 0 || c < 0) {
        return toggleSelection(current, id, openIds);
    }
    // A range only adds ids and keeps the anchor, so a later, shorter range from the same anchor
    // does not shrink the selection. Ids are added from top to bottom even when the click is above
    // the anchor.
    ThoughtMultiSelection next = current;
    for (long i = std::min(a, c); i <= std::max(a, c); ++i) {
        if (!next.contains(visibleIds[i])) {
            next.ids.push_back(visibleIds[i]);
        }
    }
    return next;
}

ThoughtMultiSelection removeIds(const ThoughtMultiSelection& current,
                                const std::set<std::int64_t>& ids) {
    // With nothing to remove, the value goes back unchanged, including an anchor that is not
    // itself selected.
    if (ids.empty() || current.isEmpty() ||
        std::none_of(current.ids.begin(), current.ids.end(),
                     [&ids](std::int64_t id) { return ids.contains(id); })) {
        return current;
    }
    ThoughtMultiSelection next;
    for (const std::int64_t id : current.ids) {
        if (!ids.contains(id)) {
            next.ids.push_back(id);
        }
    }
    if (current.anchorId && next.contains(*current.anchorId)) {
        next.anchorId = current.anchorId;
    }
    return next;
}

ThoughtMultiSelection retainIds(const ThoughtMultiSelection& current,
                                const std::set<std::int64_t>& listed) {
    std::set<std::int64_t> gone;
    for (const std::int64_t id : current.ids) {
        if (!listed.contains(id)) {
            gone.insert(id);
        }
    }
    return removeIds(current, gone);
}

std::vector<std::int64_t> resolveThoughtActionTargets(const ThoughtMultiSelection& selection,
                                                      std::int64_t id) {
    if (selection.ids.size() > 1 && selection.contains(id)) {
        return selection.ids;
    }
    return {id};
}

}  // namespace kestrova::home
