/*
 * Computes where the next sync pass starts reading and what cursor is stored after it, without
 * keeping any state.
 */
#include "features/cloud_sync/engine/sync_cursors.h"

#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {

std::optional<DateTime> cursorWithOverlap(const std::optional<DateTime>& cursor,
                                          const std::optional<DateTime>& reference) {
    if (!cursor) {
        return std::nullopt;
    }
    const DateTime ref = reference.value_or(DateTime::nowUtc()).toUtc();
    DateTime value = normalizeSyncTimestamp(*cursor, ref);
    // With a reference of 12:00, a cursor of 12:05 becomes 12:00 and the result is 11:58.
    if (value.isAfter(ref)) {
        value = ref;
    }
    return normalizeSyncTimestamp(value.subtract(Duration(kCursorOverlapMicros)), ref);
}

std::optional<DateTime> advanceTimeCursor(const std::optional<DateTime>& stored,
                                          const std::optional<DateTime>& candidate) {
    if (!candidate) {
        return stored ? std::optional(stored->toUtc()) : std::nullopt;
    }
    DateTime next = normalizeSyncTimestamp(*candidate);
    // Stored 10:00 and candidate 09:00 give 10:00 plus 1 µs.
    if (stored && stored->isAfter(next)) {
        next = stored->toUtc();
    }
    return next.add(Duration(1));
}

}  // namespace kestrova::cloud_sync
