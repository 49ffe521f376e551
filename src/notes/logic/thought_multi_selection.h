// The notes selected on the desktop note list with Ctrl/Meta- and Shift-click: an ordered set of
// ids and the anchor a Shift-click ranges from. Values are immutable; every operation gives a new
// one (or the same one when nothing changes).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace kestrova::home {

struct ThoughtMultiSelection {
    std::vector<std::int64_t> ids;  // in the order they were added, no repeats
    std::optional<std::int64_t> anchorId;

    bool isEmpty() const { return ids.empty(); }
    bool contains(std::int64_t id) const;
    friend bool operator==(const ThoughtMultiSelection&, const ThoughtMultiSelection&) = default;
};

// Ctrl/Meta-click on `id`. From an empty selection it starts with the notes open in the editor
// panes (ids above 0, pane order).
ThoughtMultiSelection toggleSelection(const ThoughtMultiSelection& current, std::int64_t id,
                                      const std::vector<std::int64_t>& openIds);

// Shift-click on `id`: adds the visible notes from the anchor to `id`; without a usable anchor
// it is a toggle.
ThoughtMultiSelection selectRange(const ThoughtMultiSelection& current,
                                  const std::vector<std::int64_t>& visibleIds,
                                  const std::vector<std::int64_t>& openIds, std::int64_t id);

// Drops the given ids; the anchor goes when it is no longer selected.
ThoughtMultiSelection removeIds(const ThoughtMultiSelection& current,
                                const std::set<std::int64_t>& ids);

// Keeps only the ids that are still listed (a note that became hidden, as sensitive notes do
// when the vault locks, must not ride along in a group drag or into the AI chat).
ThoughtMultiSelection retainIds(const ThoughtMultiSelection& current,
                                const std::set<std::int64_t>& listed);

// The notes a gesture on `id` acts for: the whole selection when it holds more than one note
// and contains `id`, else `id` alone.
std::vector<std::int64_t> resolveThoughtActionTargets(const ThoughtMultiSelection& selection,
                                                      std::int64_t id);

}  // namespace kestrova::home
