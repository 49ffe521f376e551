// kill -9 while a user types without a pause: the save and draft timers start again at every
// key, so before drafts were due at the latest a second into the typing, nothing was written until
// the user paused, and a crash or a power cut took every word typed since the last pause.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "quit_loop/kill_run.h"
#include "support/test_paths.h"
#include "support/wait_bound.h"

namespace kestrova::quit_loop {
namespace {

TEST(KillWhileTyping, WordsTypedWithoutAPauseReachTheDatabaseAndOutliveAKill) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no X display";
    }
    char pattern[] = "/tmp/kestrova-kill-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    KillRunOptions options;
    options.runner = std::string(KESTROVA_BUNDLE_DIR) + "/runner";
    options.folder = std::filesystem::path(pattern) / "run";
    options.applicationId = "app.kestrova.killtest" + std::to_string(getpid());
    options.startBound = test_waits::waitBound(options.startBound);
    options.draftBound = test_waits::waitBound(options.draftBound);
    const KillRunResult result = runOneKill(options);
    ASSERT_TRUE(result.started) << result.detail;
    SCOPED_TRACE(result.kept.empty() ? "" : "kept in " + result.kept.string());
    // Seen while the keys were still coming: a draft written without the user pausing.
    ASSERT_GT(result.heldBeforeKill, 0u)
        << result.detail << " (" << result.typed.size() << " words typed)";
    EXPECT_LT(result.heldBeforeKill, result.typed.size()) << "the kill came after the last word";
    EXPECT_EQ(result.heldAfterKill, result.heldBeforeKill) << "the kill took stored words";
    EXPECT_EQ(result.heldAfterRestart, result.heldBeforeKill)
        << "the next start lost stored words; " << result.detail;
    EXPECT_FALSE(result.noteDeletedAfterRestart) << "the typed note was deleted as blank";
    RecordProperty("draft_lag_ms", std::to_string(result.draftLag.count()));
    std::error_code ignored;
    std::filesystem::remove(pattern, ignored);
}

}  // namespace
}  // namespace kestrova::quit_loop
