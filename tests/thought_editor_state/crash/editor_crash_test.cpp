// Kills the typing driver with SIGKILL at 20 random moments; after each kill the note (its row,
// or its dirty draft) holds at least every character an acknowledged write stored, the text is
// a prefix of what was typed, and the database passes its integrity check.
#include <filesystem>
#include <random>
#include "support/test_paths.h"

#include "crash_harness.h"

namespace kestrova::thought_editor {
namespace {

TEST(EditorCrashTest, EveryAcknowledgedWriteSurvivesSigkill) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("kestrova-crash-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string database = (dir / "kestrova_db.sqlite").string();
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> lifetime(30, 700);
    std::size_t acknowledgedSoFar = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const crash::DriverRun run =
            crash::runAndKill(KESTROVA_CRASH_DRIVER, database, static_cast<unsigned>(random()),
                              std::chrono::milliseconds(lifetime(random)));
        ASSERT_TRUE(run.ready);
        acknowledgedSoFar = std::max(acknowledgedSoFar, run.acknowledged);
        crash::expectNoteSurvived(database, acknowledgedSoFar);
    }
    EXPECT_GT(acknowledgedSoFar, 0U);
    RecordProperty("acknowledged", static_cast<int>(acknowledgedSoFar));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::thought_editor
