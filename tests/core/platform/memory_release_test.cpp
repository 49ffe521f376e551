// Emptying a holder must free its buffer: libstdc++ keeps a string's buffer when an empty string
// is assigned to it, so a long note's form "cleared" that way stayed allocated.
#include "core/platform/memory_release.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../async/async_test_support.h"
#include "core/async/main_loop.h"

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

#if !defined(__SANITIZE_ADDRESS__)
long residentKb() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
#endif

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

// What a page hands to the worker as it goes is still held elsewhere on the main thread for the
// rest of that turn (the page's other parts go after it). The worker's hold must outlast those,
// or the last hold, and so the whole free, stays on the main thread after all.
TEST(FreeOnWorker, FreesOffTheMainThreadWhenAnotherHoldGoesLaterInTheSameTurn) {
    struct Marked {
        std::atomic<bool>* onMain;
        std::atomic<bool>* freed;
        Marked(std::atomic<bool>* m, std::atomic<bool>* f) : onMain(m), freed(f) {}
        Marked(const Marked&) = delete;
        Marked& operator=(const Marked&) = delete;
        ~Marked() {
            onMain->store(isMainThread());
            freed->store(true);
        }
    };
    std::atomic<bool> onMain{false};
    std::atomic<bool> freed{false};
    bool turnDone = false;
    runOnMain([&] {
        auto kept = std::make_shared<Marked>(&onMain, &freed);
        freeOnWorker(std::shared_ptr<void>(kept));
        // Long enough for the worker to have let go, had it been handed the hold at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(kept.use_count(), 2);
        kept.reset();
        turnDone = true;
    });
    ASSERT_TRUE(testing::pumpUntil([&] { return turnDone && freed.load(); }));
    EXPECT_FALSE(onMain.load()) << "freed on the main thread";
}

// Long notes' pages, sync passes and the media index all trim from worker threads, so the first
// trims of a process can come at once. Each child process starts from this one, which has not
// trimmed (its own suite runs alone), and trims first from many threads.
TEST(HeapTrim, TheFirstTrimsOfAProcessMayComeFromManyThreadsAtOnce) {
    constexpr int kChildren = 20;
    constexpr int kThreads = 16;
    for (int child = 0; child < kChildren; ++child) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            {
                std::latch start(kThreads);
                std::vector<std::jthread> threads;
                for (int i = 0; i < kThreads; ++i) {
                    threads.emplace_back([&start] {
                        start.arrive_and_wait();
                        trimHeap();
                    });
                }
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "child " << child << " ended with status " << status;
    }
}

}  // namespace
}  // namespace kestrova
