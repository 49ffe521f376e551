/*
 * Moves a repeated id to the front instead of listing it twice, and drops the oldest past the
 * limit.
 */
#include "features/home_screen/logic/recently_closed_notes.h"

#include <algorithm>

namespace kestrova::home {

void RecentlyClosedNotes::remember(std::int64_t thoughtId) {
    std::erase(ids_, thoughtId);
    ids_.insert(ids_.begin(), thoughtId);
    if (ids_.size() > kLimit)
        ids_.resize(kLimit);
}

bool RecentlyClosedNotes::forget(std::int64_t thoughtId) {
    return std::erase(ids_, thoughtId) > 0;
}

}  // namespace kestrova::home
