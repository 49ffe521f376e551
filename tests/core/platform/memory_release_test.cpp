// Emptying a holder must free its buffer: libstdc++ keeps a string's buffer when an empty string
// is assigned to it, so a long note's form "cleared" that way stayed allocated.
#include "core/platform/memory_release.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrova {
namespace {

struct Forms {
    std::string body;
    std::optional<std::string> json;
};

TEST(FreeValue, EmptiesAndFreesStringsAndStructsOfThem) {
    std::string text(1 << 20, 'x');
    freeValue(text);
    EXPECT_TRUE(text.empty());
    EXPECT_LT(text.capacity(), 64U);

    Forms forms{std::string(1 << 20, 'y'), std::string(1 << 20, 'z')};
    freeValue(forms);
    EXPECT_TRUE(forms.body.empty());
    EXPECT_LT(forms.body.capacity(), 64U);
    EXPECT_FALSE(forms.json.has_value());
}

long residentKb() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The trim a long note's writes ask for runs once they pause, not after each one, and then hands
// the freed pages back. Requests far closer together than the pause (here 50 over a fraction of
// the pause) leave the freed memory alone; once they stop, one trim gives it back.
TEST(ReleaseFreedMemoryOncePaused, TrimsOnceTheRequestsPauseAndGivesTheFreedPagesBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator replaces malloc, whose pages this reads";
#else
    constexpr std::size_t kBlock = 64 * 1024;  // below malloc's mmap threshold: in the heap
    constexpr int kBlocks = 768;               // 48 MB
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::malloc(kBlock));
        std::memset(blocks.back(), 1, kBlock);
    }
    // Held past the blocks, so their freed pages are not at the heap's end, which free gives
    // back by itself.
    void* pin = std::malloc(kBlock);
    std::memset(pin, 1, kBlock);
    for (void* block : blocks) {
        std::free(block);
    }
    const long freedButResident = residentKb();
    const std::int64_t trims = pausedTrimsDone();
    constexpr auto kPause = std::chrono::seconds(2);
    for (int i = 0; i < 50; ++i) {
        releaseFreedMemoryOncePaused(std::chrono::duration_cast<std::chrono::milliseconds>(kPause));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(pausedTrimsDone(), trims) << "trimmed while the requests kept coming";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pausedTrimsDone() == trims && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(pausedTrimsDone(), trims + 1);
    EXPECT_LT(residentKb(), freedButResident - 32 * 1024) << "the freed 48 MB stayed resident";
    std::free(pin);
#endif
}

}  // namespace
}  // namespace kestrova
