// When the memory a long note's writes freed goes back to the system.
#pragma once

#include <chrono>
#include <cstddef>

#include "core/platform/memory_release.h"

namespace kestrova::thought_editor {

// A save or checkpoint of a long note copies its forms on the database thread, whose malloc
// arena keeps the freed megabytes resident otherwise. They are trimmed once the note's writes
// pause for kTrimAfterWritesPause: trimmed after each write, the next key's writes took the same
// megabytes back a page at a time (a fault per page, a fifth of a 1 MB note's key). Past
// kTrimAtOnceBytes of forms a trim runs at once: what a run of keys would hold back is too much.
inline constexpr std::chrono::milliseconds kTrimAfterWritesPause{1000};
inline constexpr std::size_t kTrimAtOnceBytes = 16 * 1024 * 1024;

inline void releaseFreedMemoryAfterWrites(std::size_t formBytes) {
    if (formBytes >= kTrimAtOnceBytes) {
        releaseFreedMemory();
    }
    // Also once the writes pause: the reads a write sets off (the lists' rows, the closed page's
    // last copies) free their megabytes after the trim at once has run.
    releaseFreedMemoryOncePaused(kTrimAfterWritesPause);
}

}  // namespace kestrova::thought_editor
