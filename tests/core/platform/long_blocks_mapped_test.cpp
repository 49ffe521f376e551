// The threshold is set from the executable's pre-initialisation entry, as the runner sets it.
#include "core/platform/long_blocks_mapped.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace kestrova {
namespace {

struct Figures {
    std::size_t mapped = 0;
    std::size_t heldFree = 0;
};
Figures figures() {
    const struct mallinfo2 m = mallinfo2();
    return {m.hblkhd, m.fordblks};
}

// A long note's forms are made and freed again at every write: with glibc's moving threshold the
// second of them came from an arena, which kept it resident once freed.
TEST(LongBlocksMapped, ALongBlockIsMappedEachTimeAndGivenBackWhenFreed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator replaces malloc, whose figures this reads";
#endif
    constexpr std::size_t kLong = 24 * 1024 * 1024;
    constexpr std::size_t kShort = 8 * 1024 * 1024;
    for (int round = 0; round < 3; ++round) {
        const Figures before = figures();
        void* block = std::malloc(kLong);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, kLong);
        EXPECT_GE(figures().mapped, before.mapped + kLong) << "round " << round;
        std::free(block);
        const Figures after = figures();
        EXPECT_LT(after.mapped, before.mapped + kLong) << "round " << round;
        EXPECT_LT(after.heldFree, before.heldFree + kLong / 2) << "round " << round;
    }
    // A shorter block comes from the arena and stays there once freed, to be reused without
    // fresh page faults (a downloaded page's texts, made and freed again for every page).
    const Figures before = figures();
    void* block = std::malloc(kShort);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kShort);
    EXPECT_LT(figures().mapped, before.mapped + kShort);
    std::free(block);
    EXPECT_GE(figures().heldFree, before.heldFree + kShort / 2) << "given back at once";
}

}  // namespace
}  // namespace kestrova
