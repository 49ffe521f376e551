// The archive's pure rules: the multi-selection with its Shift ranges, the archived-time label,
// and the texts of the bulk recover and delete dialogs and toasts.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/time/date_time.h"

namespace kestrova::archive {

struct MultiSelectState {
    bool isActive = false;
    std::set<std::int64_t> selectedIds;
    std::optional<std::int64_t> anchorId;
    friend bool operator==(const MultiSelectState&, const MultiSelectState&) = default;
};

MultiSelectState toggleSelection(const MultiSelectState& state, std::int64_t id);
// `ids` in display order. An id outside them changes nothing; a range runs from a listed anchor
// of a non-empty active selection, anything else restarts with the id alone.
MultiSelectState selectRange(const MultiSelectState& state, const std::vector<std::int64_t>& ids,
                             std::int64_t id);

// After "Archived ": "just now", "5 minutes ago", "12 months ago", "1 year ago" (local days).
std::string archivedTimeLabel(const DateTime& archivedAt, const DateTime& now);

// "note" for one, else "notes".
std::string noteNoun(std::size_t count);
std::string recoverQuestion(std::size_t count);
std::string deleteQuestion(std::size_t count);
std::string recoveredToast(std::size_t count);
std::string deletedToast(std::size_t count);

}  // namespace kestrova::archive
