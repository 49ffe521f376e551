// The choice must reach GLib before its own initializer reads it, which runs before main: set
// any later (in main, or in a constructor of ours), it is never seen and GLib keeps the slices
// given back to it.
#include "core/platform/glib_slices_from_malloc.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <vector>

namespace kestrova {
namespace {

std::size_t allocatedBytes() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// What a text buffer's lines and segments are: many small slices, freed together when it goes.
TEST(GlibSlicesFromMalloc, SlicesGivenBackAreFreedToMalloc) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator replaces malloc, whose figures this reads";
#endif
    constexpr std::size_t kSlices = 200'000;
    constexpr std::size_t kSize = 48;
    std::vector<gpointer> slices(kSlices);
    const std::size_t before = allocatedBytes();
    for (gpointer& slice : slices) {
        slice = g_slice_alloc(kSize);
    }
    EXPECT_GE(allocatedBytes(), before + kSlices * kSize);
    for (gpointer slice : slices) {
        g_slice_free1(kSize, slice);
    }
    // GLib's own caches kept all of it (about 10 MB): through malloc it is freed.
    EXPECT_LT(allocatedBytes(), before + kSlices * kSize / 10);
}

}  // namespace
}  // namespace kestrova
