// Gives every block of 16 MB and more its own mapping, returned to the system when freed. Include
// this header in the file that holds an executable's main, and only there: the entry it defines
// runs in executables alone.
//
// glibc raises its mapping threshold to the size of each mapped block freed, up to 32 MB. After
// the first save of a 20 MB note its forms' buffers (20 to 40 MB each) were carved from the
// arenas of the threads that made them, which keep the freed megabytes resident until a trim
// reaches them: hundreds of megabytes after the note opened and while it was typed into. Shorter
// blocks (a 1 MB note's forms, a downloaded page's texts) stay below the threshold and are reused
// from the arenas, without the page faults a fresh mapping costs on every use.
//
// A fixed threshold also fixes when an arena gives its free top back, which glibc otherwise moves
// with the threshold (twice it): left at its 128 KB default, every buffer of a few megabytes
// freed at an arena's top went back and was faulted in again at its next use (a first download
// of 10k notes took half as long again). It is set as glibc would set it for this threshold.
#pragma once

#include <malloc.h>

namespace kestrova::detail {

inline constexpr int kLongBlockBytes = 16 * 1024 * 1024;

inline void mapLongBlocks(int, char**, char**) {
    mallopt(M_MMAP_THRESHOLD, kLongBlockBytes);
    mallopt(M_TRIM_THRESHOLD, 2 * kLongBlockBytes);
}

[[gnu::section(".preinit_array"),
  gnu::used]] static void (*const kMapLongBlocks)(int, char**, char**) = mapLongBlocks;

}  // namespace kestrova::detail
