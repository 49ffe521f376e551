// Whether a note's or a folder's small "Sensitive" mark shows: never while sensitive notes are
// hidden (a hidden item is not on screen), always for a row flagged itself, otherwise as the
// scope answers (its last answer while it reloads or failed; false before it has one).
#pragma once

#include <cstdint>
#include <optional>

#include "core/state/providers.h"

namespace kestrova::sensitive {

bool sensitiveNotesShown(Ref& ref);
bool sensitiveMarkVisibleForThought(Ref& ref, bool flagged, std::optional<std::int64_t> riverId,
                                    std::int64_t thoughtId);
bool sensitiveMarkVisibleForRiver(Ref& ref, bool flagged, std::int64_t riverId);

}  // namespace kestrova::sensitive
