// Quitting the real app again and again: every run a runner process of its own on a fresh
// profile, a new note typed into with real keys, Ctrl+Q. Each must end by itself with status 0,
// no signal and no sanitizer report, and keep what the database held. A fault that shows once in
// tens of quits (a callback or a thread that outlives what it uses) shows here within a few suite
// runs; the long loop is scripts/quit-loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "quit_loop/quit_run.h"
#include "support/test_paths.h"
#include "support/wait_bound.h"

namespace kestrova::quit_loop {
namespace {

namespace fs = std::filesystem;

constexpr int kQuits = 10;

TEST(QuitLoop, EveryQuitEndsCleanlyAndKeepsWhatWasStored) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no X display";
    }
    char pattern[] = "/tmp/kestrova-quit-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path work = pattern;
    for (int run = 1; run <= kQuits; ++run) {
        QuitRunOptions options;
        options.runner = std::string(KESTROVA_BUNDLE_DIR) + "/runner";
        options.folder = work / ("run-" + std::to_string(run));
        options.applicationId =
            "app.kestrova.quittest" + std::to_string(getpid()) + "r" + std::to_string(run);
        // Ctrl+Q once the words are stored: what is guarded here is the exit itself. (A quit
        // right after the last key is scripts/quit-loop's default; its figures are in
        // docs/benchmarks.md.)
        options.quitAtOnce = false;
        options.startBound = test_waits::waitBound(options.startBound);
        options.storeBound = test_waits::waitBound(options.storeBound);
        options.exitBound = test_waits::waitBound(options.exitBound);
        const QuitRunResult result = runOneQuit(options);
        SCOPED_TRACE("run " + std::to_string(run) + " of " + std::to_string(kQuits) +
                     (result.kept.empty() ? "" : ", kept in " + result.kept.string()));
        EXPECT_EQ(outcomeName(result.outcome), std::string(outcomeName(QuitOutcome::clean)))
            << "signal " << result.signal << ", exit status " << result.status << ": "
            << result.detail << "\n"
            << result.crashMarker.value_or("");
        // What the database held at Ctrl+Q is still there after the exit. (A first key lost
        // before the new note took the keyboard is the editor's fault, counted by the loop.)
        EXPECT_GT(result.wordsStoredBeforeQuit, 0u) << result.detail;
        EXPECT_GE(result.wordsStored, result.wordsStoredBeforeQuit) << result.detail;
        EXPECT_FALSE(result.crashMarker.has_value()) << *result.crashMarker;
        if (::testing::Test::HasFailure()) {
            break;  // the kept folder shows the first failure; later runs would add noise
        }
    }
    std::error_code ignored;
    fs::remove(work, ignored);  // empty unless a run was kept
}

}  // namespace
}  // namespace kestrova::quit_loop
