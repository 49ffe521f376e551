// The crash test through the real editor page: a process types into the page under the virtual
// display and is killed with SIGKILL at 12 random moments; every acknowledged write must be in
// the note row or its dirty draft, and the database must pass its integrity check.
#include <filesystem>
#include <random>
#include "support/test_paths.h"

#include "../../thought_editor_state/crash/crash_harness.h"

namespace kestrova::thought_editor {
namespace {

TEST(EditorPageCrashTest, EveryAcknowledgedKeystrokeSurvivesSigkill) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display";
    }
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kestrova-page-crash-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string database = (dir / "kestrova_db.sqlite").string();
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> lifetime(40, 800);
    std::size_t acknowledgedSoFar = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const crash::DriverRun run =
            crash::runAndKill(KESTROVA_PAGE_CRASH_DRIVER, database, static_cast<unsigned>(random()),
                              std::chrono::milliseconds(lifetime(random)));
        ASSERT_TRUE(run.ready);
        acknowledgedSoFar = std::max(acknowledgedSoFar, run.acknowledged);
        crash::expectNoteSurvived(database, acknowledgedSoFar);
    }
    EXPECT_GT(acknowledgedSoFar, 0U);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::thought_editor
