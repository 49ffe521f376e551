// SIGTERM through the main loop's close, and the bounds for a loop that does not answer or a
// close that does not end.
#include <gtest/gtest.h>

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "app/root/ui/termination_watch.h"

namespace kestrova::app::testing {
namespace {

using namespace std::chrono_literals;

bool pumpUntil(const bool& done, std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done && std::chrono::steady_clock::now() < until) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return done;
}

TEST(TerminationWatch, SigtermRunsTheCloseOnTheMainLoopAndTheProcessGoesOn) {
    bool closed = false;
    {
        TerminationWatch watch([&closed] { closed = true; });
        ::raise(SIGTERM);
        EXPECT_TRUE(pumpUntil(closed, 5000ms));
    }
    // The watch gone, the default action is back (checked, not taken).
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(TerminationWatchDeathTest, ALoopThatNeverAnswersEndsAsTheSignalWould) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TerminationWatch watch([] {}, {.answer = 200ms, .close = 60000ms});
            ::raise(SIGTERM);
            ::sleep(10);  // the loop is held: nothing runs the close
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(TerminationWatchDeathTest, ACloseThatNeverEndsTheProcessIsBounded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool closed = false;
            TerminationWatch watch([&closed] { closed = true; },
                                   {.answer = 5000ms, .close = 300ms});
            ::raise(SIGTERM);
            pumpUntil(closed, 5000ms);
            bool never = false;
            pumpUntil(never, 10000ms);
            ::_exit(closed ? 0 : 1);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(TerminationWatchDeathTest, ASecondSigtermEndsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TerminationWatch watch([] {}, {.answer = 60000ms, .close = 60000ms});
            ::raise(SIGTERM);
            ::usleep(200000);
            ::raise(SIGTERM);
            ::sleep(10);
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace kestrova::app::testing
