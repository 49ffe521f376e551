// A fatal signal leaves a marker the next start reads: the process still dies of the signal, and
// the marker names it and the frames, once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/error_log/fatal_signal_marker.h"

namespace kestrova::error_log {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// In AddressSanitizer builds the crash test is skipped; the empty marker test runs either way.
constexpr bool kHandlersInstalled = false;
#else
constexpr bool kHandlersInstalled = true;
#endif

class FatalSignalMarkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kestrova-fatal-marker-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FatalSignalMarkerTest, ACrashLeavesAMarkerThatTheNextStartTakesOnce) {
    if (!kHandlersInstalled) {
        GTEST_SKIP() << "the sanitizer reports fatal signals itself";
    }
    const fs::path marker = dir_ / "crash.marker";
    // Each round needs the marker gone from the round before, which the take at its end sees to.
    for (int signal : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal);
        // The block runs in a child process, so the handlers and the signal never touch the test
        // runner. KilledBySignal fails if the handler exits normally or the child dies of another
        // signal.
        EXPECT_EXIT(
            {
                installFatalSignalMarker(marker);
                ::raise(signal);
            },
            ::testing::KilledBySignal(signal), "");
        const auto record = takeFatalSignalMarker(marker);
        ASSERT_TRUE(record.has_value());
        // Searching at position 0 only makes this a prefix check, so more text may follow the
        // signal's name.
        EXPECT_EQ(record->signal.rfind(signal == SIGSEGV ? "SIGSEGV" : "SIGABRT", 0), 0u)
            << record->signal;
        EXPECT_FALSE(record->frames.empty());
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_FALSE(takeFatalSignalMarker(marker).has_value()) << "taken only once";
    }
}

TEST_F(FatalSignalMarkerTest, AnEmptyMarkerStillCountsAsACrash) {
    const fs::path marker = dir_ / "crash.marker";
    // Opening and closing the stream leaves a file of zero bytes. The file's existence alone
    // reports a crash, and a general phrase stands in for the name.
    std::ofstream(marker).close();
    const auto record = takeFatalSignalMarker(marker);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->signal, "a fatal signal");
}

}  // namespace
}  // namespace kestrova::error_log
