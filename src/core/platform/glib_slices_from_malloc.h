// Starts GLib with its slice allocator handing every chunk to malloc. Include this header in the
// file that holds an executable's main, and only there: the entry it defines runs in executables
// alone, and once per including file.
//
// GLib 2.74 keeps the chunks given back to its slice allocator in caches of its own (per thread,
// then in a shared depot it trims only now and then), out of malloc's reach. A GtkTextBuffer is
// mostly slices (its lines, text segments and tag toggles), so a closed note's buffer stayed
// allocated: 118 MB after a 20 MB note was closed, none of it in use. Through malloc those chunks
// are freed as the buffer goes and `releaseFreedMemory` gives them back. GLib 2.76 and later
// always allocate slices with malloc; this makes 2.74 do the same.
//
// GLib fixes the choice once, in its own library initializer, which runs before main and before
// any constructor of ours: only an executable's pre-initialisation array runs earlier. There the
// environment cannot be changed yet (the C library sets it up after this entry), so the choice
// is made as GLib's default; G_SLICE's other settings still apply over it. GLib 2.76 and later
// ignore the call.
#pragma once

#include <glib.h>

namespace kestrova::detail {

inline void chooseMallocForGlibSlices(int, char**, char**) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    g_slice_set_config(G_SLICE_CONFIG_ALWAYS_MALLOC, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

[[gnu::section(".preinit_array"),
  gnu::used]] static void (*const kChooseMallocForGlibSlices)(int, char**,
                                                              char**) = chooseMallocForGlibSlices;

}  // namespace kestrova::detail
